// The command identifiers of the Win32 window's menu items, which its WM_COMMAND messages carry
// (and by which the tests choose them).
#pragma once

namespace cvr30::menu {

enum Item : unsigned {
    Open1 = 101,     ///< File, Open local file...
    Connect1 = 102,  ///< File, Connect to Corvindex...
    Exit1 = 103,     ///< File, Exit
    Help1 = 104,     ///< Help, on the menu bar

    SaveReport1 = 140,  ///< File, Save report... (the findings' report)
    OpenFolder1 = 121,  ///< File, Open folder: the folder of the files in Explorer
    Stop1 = 110,        ///< File, Stop (Esc): ends a run or a fetch under way
    // The log's context menu.
    LogCopy = 130,
    LogSelectAll = 131,
};

}  // namespace cvr30::menu
