// Modal dialogs from templates, their controls, the property sheet and the file-open dialog.
// Sizes in dialog units are turned into pixels from the template font's average character
// size (x: units * charWidth / 4, y: units * charHeight / 8).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/script/script.h"
#include "platform/window/window.h"

namespace plat {

// Control kinds and styles.
enum class ControlKind { Static, Edit, CheckBox, Button, DefButton, ComboBox, ScrollBar, Icon, ListBox };
constexpr uint32_t ES_CENTER = 0x0001;
constexpr uint32_t ES_PASSWORD = 0x0020;
constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr uint32_t ES_READONLY = 0x0800;
constexpr uint32_t BS_MULTILINE = 0x2000;
constexpr uint32_t CBS_DROPDOWN = 0x0002;
constexpr uint32_t CBS_DROPDOWNLIST = 0x0003; // the text can only be chosen from the list
constexpr uint32_t SBS_HORZ = 0x0000;

struct ControlTemplate {
    ControlKind kind = ControlKind::Static;
    int32_t id = -1;
    std::u16string text;
    int32_t x = 0, y = 0, cx = 0, cy = 0; // dialog units
    uint32_t style = 0;                   // ES_*, BS_*, WS_DISABLED ...
};
struct DialogTemplate {
    int32_t id = 0;
    std::u16string caption;
    std::u16string font;
    int32_t pointSize = 8;
    int32_t cx = 0, cy = 0;
    std::vector<ControlTemplate> controls;
};
void RegisterDialogTemplate(const DialogTemplate& tmpl);
const DialogTemplate* FindDialogTemplate(int32_t id);

// Dialog procedure: returns true when it handled the message. WM_INITDIALOG comes first;
// WM_COMMAND carries (notification << 16 | id) in wParam; WM_HSCROLL/WM_VSCROLL the request
// code in the low word and the thumb position in the high word.
using DialogProc = intptr_t (*)(Hwnd dialog, uint32_t message, WParam wParam, LParam lParam);
// Runs the dialog modally (RunModalLoop): the owner loses the focus and gets it back.
// Returns the value given to EndDialog. Enter presses the default button (IDOK), Escape IDCANCEL.
intptr_t DialogBox(int32_t templateId, Hwnd owner, DialogProc proc, LParam initParam = 0);
bool EndDialog(Hwnd dialog, intptr_t result);

// Controls.
Hwnd GetDlgItem(Hwnd dialog, int32_t id);
bool SetDlgItemText(Hwnd dialog, int32_t id, const std::u16string& text);
// Reads at most maxChars characters (the buffer's capacity less its terminator).
std::u16string GetDlgItemText(Hwnd dialog, int32_t id, size_t maxChars);
constexpr uint32_t BST_UNCHECKED = 0, BST_CHECKED = 1;
bool CheckDlgButton(Hwnd dialog, int32_t id, uint32_t state);
uint32_t IsDlgButtonChecked(Hwnd dialog, int32_t id);
// Combo box list.
int32_t ComboAddString(Hwnd combo, const std::u16string& text);
void ComboResetContent(Hwnd combo);
int32_t ComboCount(Hwnd combo);
std::u16string ComboItem(Hwnd combo, int32_t index);
void ComboShowDropDown(Hwnd combo, bool shown);
// Scroll bar.
struct ScrollInfo {
    int32_t min = 0, max = 0, page = 0, pos = 0;
};
void SetScrollInfo(Hwnd scrollBar, const ScrollInfo& info, bool redraw);
ScrollInfo GetScrollInfo(Hwnd scrollBar);
constexpr int32_t SB_LINELEFT = 0, SB_LINERIGHT = 1, SB_PAGELEFT = 2, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4,
                  SB_THUMBTRACK = 5, SB_ENDSCROLL = 8;
// Notifications (high word of WM_COMMAND's wParam).
constexpr uint32_t BN_CLICKED = 0;
constexpr uint32_t EN_CHANGE = 0x0300; // the user changed an edit field's text
constexpr uint32_t CBN_SELCHANGE = 1;  // an item of a combo box's list was chosen
constexpr uint32_t CBN_EDITCHANGE = 5; // the user changed a combo box's text
constexpr uint32_t LBN_SELCHANGE = 1;  // a list item was selected
constexpr uint32_t LBN_DBLCLK = 2;     // a list item was opened (double tap or Enter)
// Edit control: the caret position (characters from the start).
size_t EditCaret(Hwnd edit);
// List box control.
int32_t ListAddString(Hwnd list, const std::u16string& text);
void ListResetContent(Hwnd list);
int32_t ListCount(Hwnd list);
std::u16string ListItem(Hwnd list, int32_t index);
int32_t ListGetSelection(Hwnd list); // -1: none
void ListSetSelection(Hwnd list, int32_t index);
// Whether a combo box's drop-down list is showing.
bool ComboDroppedDown(Hwnd combo);

// Answers: when a dialog opens, after WM_INITDIALOG, the scripted user's queued answer for its
// caption (ScriptTakeAnswer) is applied action by action; in headless mode a dialog without an
// answer gets IDCANCEL. A test may install a hook that runs first, as the user: it returns true
// when it takes the user's part (the dialog then runs its modal loop without an answer).
using DialogOpenHook = bool (*)(Hwnd dialog, const std::u16string& caption);
void SetDialogOpenHook(DialogOpenHook hook);
// Applies one answer action as the user would: Set types the text into the control, Tick clicks
// the check box, Press clicks the button (WM_COMMAND with its id; 1 and 2 also without a
// button). false when the control does not exist.
bool ApplyDialogAction(Hwnd dialog, const ScriptAction& action);
// The caption of a dialog, property sheet or page.
std::u16string DialogCaption(Hwnd dialog);
// The window that owns a dialog (the property page: its sheet).
Hwnd DialogOwner(Hwnd dialog);
// The template id a dialog or page was built from (the file-open dialog: kFileOpenTemplateId).
int32_t DialogTemplateId(Hwnd dialog);
// The property page window of a sheet (null when the window is no sheet).
Hwnd PropertySheetPage(Hwnd sheet);

// Property sheet with pages; each page's procedure gets WM_INITDIALOG, WM_COMMAND, and
// PSN_KILLACTIVE (as WM_NOTIFY-like message below) when the page is left (OK included).
constexpr uint32_t WM_PAGE_KILLACTIVE = 0x0400 + 0x7F0;
struct PropertyPage {
    int32_t templateId = 0;
    DialogProc proc = nullptr;
};
intptr_t PropertySheet(Hwnd owner, const std::u16string& caption, const std::vector<PropertyPage>& pages);

// The file-open dialog: a list of the directory's files matching the chosen filter.
constexpr uint32_t OFN_EXPLORER = 0x00080000;
struct OpenFileName {
    uint32_t size = 76;
    Hwnd owner = nullptr;
    std::vector<std::pair<std::u16string, std::u16string>> filters; // (name, pattern)
    char16_t* fileBuffer = nullptr; // in: initial name; out: chosen device path
    uint32_t fileBufferChars = 0;
    uint32_t flags = 0;
};
// It is dialog "Open": the folder (static 1088), the list of sub-folders and files (list 1120),
// the file type (combo 1136, one item per filter) and the name (edit 1152). OK with a file name
// stores the file's device path in fileBuffer; false when cancelled or when the path does not
// fit fileBufferChars with its terminator (the buffer is then unchanged).
constexpr int32_t kFileOpenTemplateId = 1536;
constexpr int32_t kFileOpenFolderId = 1088, kFileOpenListId = 1120, kFileOpenTypeId = 1136,
                  kFileOpenNameId = 1152;
bool GetOpenFileName(OpenFileName& ofn);

} // namespace plat
