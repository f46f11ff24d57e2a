// Loading and saving modules from the main menu, the control bar and the
// keys, through the file dialogs; saving in the WAV format renders the
// song through the disk writer dialog.
#pragma once

#include <string>

// "Load...": asks about unsaved changes, then the load dialog.
void LoadModuleCommand();
// "Save as...": the save dialog.
void SaveAsCommand();
// "Render to WAV...": the save dialog on the files a rendering writes,
// offering the song's name, then the disk writer's options.
void RenderToWavCommand();
// "Save": under the song's file name and format, or through the save
// dialog when it has none it can be saved in.
void SaveCommand();
// The same, answering whether the song was saved.
bool SaveSong();
bool SaveSongAs();

// Asks whether unsaved changes may be lost: true to proceed. Without
// changes it proceeds at once; "Yes" saves and proceeds only when that
// worked, "No" proceeds, "Cancel" or closing the box does not.
bool AskSaveChanges();

// Where the current song was loaded from or last saved to ("" for none),
// whole and absolute, and the ModuleFormat it is saved in (FormatNone
// when there is none yet).
extern std::string currentSongPath;
extern int currentSongFormat;

// Loads a module as the current song: the error box on failure ("Ignore"
// keeps a partly loaded song), the song's name and format on success.
bool LoadModuleFile(const std::string& path);

// The directory both module dialogs open in; it follows the user.
std::string& ModuleDirectory();
// Where the module directory starts (the current directory until the
// configuration names one).
std::string DefaultModuleDirectory();

constexpr const char* kLoadModuleFilter = "*.QZM *.MOD *.NST *.S3M *.XM *.IT";
constexpr const char* kSaveModuleFilter = "*.QZM *.MOD *.XM *.WAV";
