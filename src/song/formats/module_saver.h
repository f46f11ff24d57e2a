// Saves a song in the module format its file name's extension names.
#pragma once

struct Song;

// 0 when the whole file was written; otherwise the LoadError code (also left
// in LoadError): LoadNotSupported for an extension no writer takes,
// LoadCannotWrite when the file cannot be created or a write falls short.
int SaveModuleFile(const char* path, Song* song);

// The same in a ModuleFormat chosen by the caller, whatever the name's
// extension. The old file is kept whole when anything fails.
int SaveModuleFileAs(const char* path, int format, Song* song);
bool CanSaveModuleFormat(int format);
// Whether a writer takes files with this name's extension.
bool CanSaveModuleFile(const char* path);
