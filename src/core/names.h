// The names the program gives the system, the same in every language and
// never read by the user: the single-instance mutex, the settings' registry
// keys, the wait notice's window title.
#pragma once

#include <string_view>

namespace rollimar::names {

inline constexpr std::string_view kMutexName = "ROLLIMAR Saver";

// The settings: the folder key under HKEY_CURRENT_USER and the section in it.
inline constexpr std::string_view kFolderKey = "Software\\tolm";
inline constexpr std::string_view kSectionKey = "ROLLIMAR Saver";
// The road trial's verdicts: a key of their own in the section, so that the
// settings and the dialog never see them; they go with the section.
inline constexpr std::string_view kRoadVerdictsKey = "Roads";

// The wait notice's window title; it has no caption bar, nobody reads it.
inline constexpr std::string_view kWaitCaption = "FormWait";

}  // namespace rollimar::names
