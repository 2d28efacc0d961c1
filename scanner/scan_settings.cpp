/*
 * Turns registry values and the bytes of the choice files into settings that can be used directly.
 * Missing or unusable input gives a default instead of an error, so callers need no failure path.
 */
#include "scanner/scan_settings.h"

#include <cctype>

#include "platform/profile_file.h"

namespace q455::scanner {

uint16_t DestinationNumber(std::string_view text) {
  uint16_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // The cast wraps at each digit: "65537" gives 1, and "32abc" stops at the letter with 32.
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(c - '0'));
  }
  return value;
}

DestinationSettings ReadDestinationSettings(Registry& registry, const std::string& key) {
  const DestinationSettings fallback;
  std::optional<std::string> id = registry.ReadString(RegistryHive::kCurrentUser, key, "DstID", kDestinationIdLimit);
  if (!id) return fallback;
  DestinationSettings settings;
  settings.destinationId = *id;
  const uint16_t number = DestinationNumber(*id);
  if (number < 32) return settings;
  const std::string subkey = key + "\\Dest" + std::to_string(number);
  std::optional<std::string> needOcr = registry.ReadString(RegistryHive::kCurrentUser, subkey, "NeedOCR", kNeedOcrLimit);
  std::optional<std::string> path = registry.ReadString(RegistryHive::kCurrentUser, subkey, "Path", kProgramPathLimit);
  // If either value is missing, the id already read is dropped too and the destination becomes
  // "1".
  if (!needOcr || !path) return fallback;
  std::string upper = *needOcr;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Only "FALSE", in any case, turns OCR off; "0" or an empty value leaves it on.
  settings.needOcr = upper != "FALSE";
  settings.appPath = *path;
  return settings;
}

std::string SourceToOpen(const std::optional<std::string>& sourceDat) {
  std::optional<std::string> value;
  if (sourceDat) value = ReadProfileString(*sourceDat, "Default", "DS");
  if (value) {
    std::string name = value->substr(0, kSourceChoiceLimit);
    // "ABC" becomes "AB"; a single character leaves nothing and gives the default name.
    if (!name.empty()) name.pop_back();
    if (!name.empty()) return name;
  }
  return std::string(kDefaultSourceName);
}

std::string SourceToPreselect(const std::optional<std::string>& fileDat) {
  if (!fileDat) return std::string(kDefaultSourceName);
  std::string_view field = std::string_view(*fileDat).substr(0, kSourceNameField);
  // Without a NUL, find gives npos and the whole field is kept.
  field = field.substr(0, field.find('\0'));
  if (field.empty()) return std::string(kDefaultSourceName);
  return std::string(field);
}

}  // namespace q455::scanner
