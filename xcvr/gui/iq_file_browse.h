// The open-file dialog through which the board transmitter pages and the
// AD9081 single-file dialog choose an IQ file (BrowseIQFileIntoField in
// value_display.h runs it for a file field), and where it starts.
#pragma once

#include <string>

// The filter list, "name|patterns|" pairs ending in "||".
extern const wchar_t* const kIQFileDialogFilter;

// Where the dialog starts for a file field that holds current (a name as
// the program holds it, platform/file_names.h; a relative one is taken from
// the working folder, as the program opens it): the file itself, selected,
// when it exists in an existing folder; else its folder when that exists;
// else the folder of the last file picked through BrowseForIQFile in this
// run, when that folder still exists; else the working folder. A folder or
// file whose name is not UTF-8 is passed over: the dialog could not name
// it. GUI thread.
std::wstring IQFileDialogStart(const std::wstring& current);

// Asks the user for an existing IQ file, the dialog started where
// IQFileDialogStart says for current; "" when cancelled. A file picked
// makes its folder the one later dialogs fall back on. GUI thread.
std::wstring BrowseForIQFile(const std::wstring& current);
