// The sample editor's dialog boxes. Each edits the remembered values of
// sampleDialogValues and returns true for "OK".
#pragma once

bool RunInsertSilenceDialog();
bool RunMixDialog();
bool RunChangeVolumeDialog();
bool RunFadeDialog();
bool RunEchoDialog();
