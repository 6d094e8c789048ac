// Where the program keeps its files.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lv {

// The maker's and the product's folder names below the user's configuration folder.
inline constexpr const char* kMakerFolder = "Lumvard Systems";
inline constexpr const char* kProductFolder = "Lumvard Sorvek";

// $XDG_CONFIG_HOME/Lumvard Systems/Lumvard Sorvek (XDG_CONFIG_HOME defaulting
// to $HOME/.config). Empty when neither variable gives an absolute folder.
// Nothing is created.
std::optional<std::filesystem::path> UserDirectoryPath();

// Creates the folder and its parents. True when it exists afterwards.
bool EnsureDirectory(const std::filesystem::path& dir);

// <current directory>/Baseband: where the board filter files live.
std::filesystem::path BasebandDirectory();

// Writes a file by way of a temporary beside it: write() makes temp, which is
// then renamed over target. False when write() or the rename fails, with temp
// removed; target is then as it was. When the rename fails and why is given,
// *why gets the system's reason ("Is a directory").
bool ReplaceThroughTemporary(const std::filesystem::path& target, const std::filesystem::path& temp,
                             const std::function<bool()>& write, std::string* why = nullptr);

// A name for a temporary file in the folder of target, short and hidden
// whatever the length of target's own name, and different at each call in
// this process.
std::filesystem::path TemporaryBeside(const std::filesystem::path& target);

}  // namespace lv
