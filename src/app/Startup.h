// SPDX-FileCopyrightText: The Compass developers
// SPDX-License-Identifier: MIT

#pragma once

#include <QString>

// What the program's main block decides before and after the application
// object exists.
namespace Startup {

// Whether the environment names a display server for the Qt platform that
// will be used. Qt aborts when its platform finds none.
bool DisplayNamed();

// The application's title, which the taskbar shows: the program file's name
// up to its first full stop, the first character as it is and the rest in
// lower case.
QString TitleFromProgramFile(const QString &path);

// Title, version, company, description and desktop entry name of the
// running application.
void SetApplicationRecord(const QString &programPath);

} // namespace Startup
