// Steps of the program entry kept apart: the program directory, the single-instance test,
// the command line's address, the framebuffer snapshot and the view settings saved at exit.
#pragma once

// ProgramDirectory: the program file's full path cut after its last backslash.
void SetProgramDirectory();
// The single-instance test's answers.
enum class InstanceCheck { Alone, AnotherRuns, LockRefused };
// AnotherRuns: one in this process (a main window of class "KELW" exists, brought to the front),
// or another process using the same registry file. LockRefused: the lock file beside the
// registry file cannot be used (a link planted there, a folder that cannot be written); said on
// stderr, and the viewer does not start.
InstanceCheck CheckOtherInstance();
// Settings given on the command line (--colours, --quality, --updates) replace the stored ones, and are
// saved.
void StoreCommandLineSettings();
// ADDRESS on the command line acts as the connect dialog's OK.
void ConnectToCommandLineAddress();
// Lets the scripted user's "snapshot framebuffer" write the whole surface, upright.
void RegisterFramebufferSnapshot();
// Puts the view mode and zoom factor into the settings saved at exit.
void KeepViewSettings();
