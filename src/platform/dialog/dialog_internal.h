// What the dialog runner and the dialog controls share: the per-window records kept as window
// user data, the window classes, layout in dialog units and small drawing helpers.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"

namespace plat::dlg {

// Window class names of the dialog frames and controls.
inline constexpr const char16_t* kDialogClass = u"Dialog";
inline constexpr const char16_t* kPageClass = u"DialogPage";
inline constexpr const char16_t* kStaticClass = u"DlgStatic";
inline constexpr const char16_t* kEditClass = u"DlgEdit";
inline constexpr const char16_t* kButtonClass = u"DlgButton";
inline constexpr const char16_t* kComboClass = u"DlgCombo";
inline constexpr const char16_t* kListClass = u"DlgList";
inline constexpr const char16_t* kScrollBarClass = u"DlgScrollBar";
inline constexpr const char16_t* kIconClass = u"DlgIcon";

// The edit window inside a combo box.
constexpr int32_t kComboEditId = 1001;

constexpr uint32_t kTextColour = 0x00000000;
constexpr uint32_t kGreyTextColour = 0x00808080;
constexpr uint32_t kCaptionColour = 0x00A05000; // 0x00BBGGRR: a dark blue bar
constexpr uint32_t kFaceColour = 0x00D8D8D8;
constexpr uint32_t kSelectionColour = 0x00C06000;

// A dialog frame, a property sheet or a property page.
struct DialogState {
    int32_t templateId = 0;
    std::u16string caption;
    Hwnd owner = nullptr;
    DialogProc proc = nullptr; // null for a property sheet frame (the runner handles it)
    Font* font = nullptr;
    bool ownsFont = false;
    int32_t baseX = 4, baseY = 8; // average character width and height of the font, pixels
    int32_t captionHeight = 0;    // 0 for a page
    int32_t tabHeight = 0;        // a property sheet's tab strip below its page
    bool page = false;
    bool done = false;
    intptr_t result = 0;
    Hwnd sheetPage = nullptr;    // a property sheet's page
    Hwnd droppedCombo = nullptr; // a combo box whose list is showing
    std::vector<Hwnd> controls;  // creation order: tab order and look-up
};

enum class Kind { Static, Edit, CheckBox, Button, Combo, List, ScrollBar, Icon };

struct ControlState {
    Kind kind = Kind::Static;
    uint32_t style = 0;
    Font* font = nullptr;
    std::u16string text;
    bool focused = false;
    // Edit: caret and first visible character.
    size_t caret = 0;
    size_t firstVisible = 0;
    bool allSelected = false; // Ctrl+A: the whole text is selected until the caret moves
    // Check box and buttons.
    bool checked = false;
    bool pressed = false;
    bool defaultButton = false;
    // List box (also a combo box's drop-down).
    std::vector<std::u16string> items;
    int32_t selected = -1;
    int32_t top = 0;
    int32_t rowHeight = 16;
    Hwnd notify = nullptr; // where list notifications go (the parent, or the combo box)
    // Combo box.
    Hwnd edit = nullptr;
    Hwnd list = nullptr;
    int32_t dropHeight = 0; // height of the dropped list, pixels
    // Scroll bar.
    ScrollInfo info;
    bool dragging = false;
    int32_t dragOffset = 0;
};

// Registers the window classes once.
void EnsureDialogClasses();

DialogState* DialogOf(Hwnd window);   // null unless a dialog, sheet or page
ControlState* ControlOf(Hwnd window); // null unless one of our controls
// The dialog or page a control belongs to (its nearest dialog ancestor).
Hwnd OwningDialog(Hwnd control);
// The dialog frame that takes Enter and Escape: the nearest ancestor that is not a page.
Hwnd FrameDialog(Hwnd window);

// Fonts and measuring.
Font* CreateDialogFont(const std::u16string& face, int32_t pointSize);
Point TextExtent(Font* font, const std::u16string& text); // width, line height
void MeasureBaseUnits(Font* font, int32_t& baseX, int32_t& baseY);
Rect UnitsToPixels(const DialogState& st, int32_t x, int32_t y, int32_t cx, int32_t cy);

// Builds a dialog frame (or page, as child of parent) from a template: the window, its font,
// the caption's OK and Cancel buttons and the template's controls. Not yet shown to the user.
Hwnd BuildDialog(const DialogTemplate& tmpl, Hwnd owner, DialogProc proc, Hwnd pageParent);
// Creates one control of a dialog at a pixel rectangle of the dialog's client area.
Hwnd CreateControl(Hwnd dialog, const ControlTemplate& ct, const Rect& pixels);
// Runs a built dialog frame modally: focus, WM_INITDIALOG (pages too), answers, modal loop,
// clean-up. Returns the EndDialog value (0 when the loop was ended by the quit message).
intptr_t RunDialog(Hwnd dialog, LParam initParam);
// After WM_INITDIALOG: the test hook, then the scripted user's queued answer for the caption;
// in headless mode a dialog left without an answer is cancelled.
void AnswerDialog(Hwnd dialog);

// Sends WM_COMMAND (code << 16 | id) to the control's parent, lParam the control.
void NotifyParent(Hwnd control, uint32_t code);
// Keys that every control and dialog share: Enter (default button), Escape (Cancel), Tab
// (next control). true when the key was one of them.
bool DialogKey(Hwnd window, uint32_t virtualKey);
// Gives the focus to the next (or previous) focusable control of the dialog.
void FocusNextControl(Hwnd dialog, Hwnd from, bool backwards);
bool CanTakeFocus(Hwnd control);
// The combo box whose list is showing, if any, closes it (a tap elsewhere in the dialog).
void CloseDroppedList(Hwnd dialog);

// Control procedures and control-specific operations.
LResult StaticProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
LResult IconProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
LResult EditProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
LResult ButtonProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
LResult ComboProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
LResult ListProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
LResult ScrollBarProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);
LResult DialogWindowProc(Hwnd window, uint32_t message, WParam wParam, LParam lParam);

// Sets an edit field's text, caret at the end; notify sends EN_CHANGE as typing would.
void EditSetText(Hwnd edit, const std::u16string& text, bool notify);
void ComboSetText(Hwnd combo, const std::u16string& text, bool notify);
void ComboCreateParts(Hwnd combo, const DialogState& dialog);

// Drawing helpers for the controls' paint handlers.
void DrawSunken(Dc* dc, const Rect& r);            // field frame
void DrawRaised(Dc* dc, const Rect& r, bool down); // button face
void FillColour(Dc* dc, const Rect& r, uint32_t colour);
void DrawArrow(Dc* dc, const Rect& r, int32_t direction); // 0 left, 1 right, 2 up, 3 down

// Frees the record kept in a window's user data (WM_DESTROY).
void FreeControlState(Hwnd window);

} // namespace plat::dlg
