// What the version resource holds on Windows, in a section of its own that
// a reader finds without loading the library: "key=value" lines.
__attribute__((section(".q455_version"), used)) static const char kVersionInfo[] =
    "FileVersion=" PELOMON_FILE_VERSION "\n";
