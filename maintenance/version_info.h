// The FileVersion a library file carries: the version resource of a Windows
// file (PE32 or PE32+, or a 16-bit NE file such as the printer driver), or
// the ".q455_version" section ("key=value" lines) of a host library (ELF,
// 32 or 64 bits, little-endian).
//
// Both readers take untrusted bytes: every offset, size and count is
// checked against the bytes given, loops run over counts the format bounds
// (16-bit entry counts, block lengths of at least a header), nothing
// recurses and nothing is allocated beyond the text returned.
#pragma once

#include <string>
#include <string_view>

namespace zeb {

// The FileVersion of a whole file's bytes, in 8-bit text; empty when the
// file is neither kind, is malformed, or carries no version.
std::string FileVersionOf(std::string_view file);

// The FileVersion of a VS_VERSIONINFO block (the bytes of an RT_VERSION
// resource, starting 4-byte aligned): the value "FileVersion" of the string
// table named after the first language and code page pair of
// \VarFileInfo\Translation, as "%04x%04x" (language first). Keys are
// compared regardless of ASCII case, as the system's version lookup does:
// resource compilers keep the case the author wrote ("040904B0" is common).
// The UTF-16 value ends at its first zero; code points up to 255 become
// that byte (Latin-1: Windows-1252 shows the same characters there, but for
// the C1 controls 0x80..0x9F), every other one (a surrogate pair counting
// as one) becomes '?'. Empty when the block
// is malformed or lacks any of these.
std::string VersionInfoFileVersion(std::string_view block);

// The same for the 16-bit form of the block, which NE files carry: no
// wType field, 8-bit keys and values, wValueLength in bytes. The value is
// returned as its bytes, up to its first zero.
std::string VersionInfo16FileVersion(std::string_view block);

}  // namespace zeb
