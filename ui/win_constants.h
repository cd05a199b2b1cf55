/*
 * Defines Windows message, style, notification and key numbers as typed constants, so that code on
 * top of Qt can be written in Windows terms without the Windows headers. Some groups are single
 * bits to be combined, others are plain values to be compared after masking, and several numbers
 * repeat between groups. A value therefore has meaning only together with its group and, for
 * notifications, the kind of control that sent it.
 */
#pragma once

// The Windows numbers the Parts use: messages, styles, notification codes, command and key codes.
// Kept at their Windows values so a Part's number reads the same in the code.

#include <cstdint>

namespace ui {

// Messages.
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_COMMAND = 0x0111;
inline constexpr unsigned WM_TIMER = 0x0113;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_MBUTTONUP = 0x0208;
// Numbers from here up to 0x7FFF are free for the private messages of a window class.
inline constexpr unsigned WM_USER = 0x0400;
// Numbers from here up to 0xBFFF are free for messages an application defines for itself.
inline constexpr unsigned WM_APP = 0x8000;

// WM_SIZE kinds.
inline constexpr int SIZE_RESTORED = 0;
// An ordinary resize arrives as SIZE_RESTORED, so that kind does not prove that the window was
// minimised before.
inline constexpr int SIZE_MINIMIZED = 1;
inline constexpr int SIZE_MAXIMIZED = 2;

// Dialog results and command ids.
inline constexpr int IDOK = 1;
// On Windows this is also the result when a dialog is dismissed with Escape.
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// Shared by labels that nobody looks up, so it does not identify one control.
inline constexpr int IDC_STATIC = -1;

// Message box types.
inline constexpr unsigned MB_OK = 0x0;
// The button sets are the numbers 0 to 5, not bits: MB_YESNOCANCEL equals MB_OKCANCEL |
// MB_ABORTRETRYIGNORE. Mask first, then compare.
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
// Picks the button set out of a combined type: 0x124 & 0xF is 4, MB_YESNO.
inline constexpr unsigned MB_TYPEMASK = 0xF;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
// Contains the bits of both MB_ICONERROR and MB_ICONQUESTION, so a single-bit test would confuse
// the three.
inline constexpr unsigned MB_ICONWARNING = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
// Picks out the icon: 0x124 & 0xF0 is 0x20, MB_ICONQUESTION.
inline constexpr unsigned MB_ICONMASK = 0xF0;
// Lies outside both masks, so it can be added to any button set and icon.
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;
inline constexpr unsigned MB_SYSTEMMODAL = 0x1000;
inline constexpr unsigned MB_TOPMOST = 0x40000;

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
// Minimises and activates the window, while SW_MINIMIZE activates the next one instead.
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
// Like SW_SHOW without activation: size and state stay as they are, whereas SW_SHOWNOACTIVATE also
// restores.
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;

// Window styles.
inline constexpr unsigned WS_POPUP = 0x80000000u;
// Window styles fill the high word and control styles the low one, so both fit into one value
// without clashing.
inline constexpr unsigned WS_CHILD = 0x40000000u;
inline constexpr unsigned WS_VISIBLE = 0x10000000u;
inline constexpr unsigned WS_DISABLED = 0x08000000u;
inline constexpr unsigned WS_BORDER = 0x00800000u;
inline constexpr unsigned WS_VSCROLL = 0x00200000u;
inline constexpr unsigned WS_HSCROLL = 0x00100000u;
inline constexpr unsigned WS_GROUP = 0x00020000u;
inline constexpr unsigned WS_TABSTOP = 0x00010000u;

// Control styles (the low word; each control kind reads its own).
inline constexpr unsigned ES_CENTER = 0x0001;
// The low-word bits are reused by each control: 0x2 is right alignment here, a drop-down for a
// combo box and sorting for a list box.
inline constexpr unsigned ES_RIGHT = 0x0002;
inline constexpr unsigned ES_MULTILINE = 0x0004;
inline constexpr unsigned ES_PASSWORD = 0x0020;
inline constexpr unsigned ES_READONLY = 0x0800;
inline constexpr unsigned ES_NUMBER = 0x2000;
inline constexpr unsigned BS_PUSHBUTTON = 0x0;
// Button kinds are numbers within BS_TYPEMASK, not bits. BS_AUTOCHECKBOX, 0x3, also has this bit
// set, so compare the masked value.
inline constexpr unsigned BS_DEFPUSHBUTTON = 0x1;
inline constexpr unsigned BS_AUTOCHECKBOX = 0x3;
inline constexpr unsigned BS_AUTO3STATE = 0x6;
inline constexpr unsigned BS_GROUPBOX = 0x7;
inline constexpr unsigned BS_AUTORADIOBUTTON = 0x9;
inline constexpr unsigned BS_OWNERDRAW = 0xB;
inline constexpr unsigned BS_TYPEMASK = 0xF;
inline constexpr unsigned CBS_DROPDOWN = 0x2;
// Includes the CBS_DROPDOWN bit; telling the two apart takes both low bits.
inline constexpr unsigned CBS_DROPDOWNLIST = 0x3;
inline constexpr unsigned CBS_SORT = 0x100;
inline constexpr unsigned LBS_SORT = 0x2;
inline constexpr unsigned LBS_MULTIPLESEL = 0x8;
inline constexpr unsigned SS_CENTER = 0x1;
inline constexpr unsigned SS_RIGHT = 0x2;
inline constexpr unsigned SS_NOTIFY = 0x100;
inline constexpr unsigned DTS_UPDOWN = 0x1;
inline constexpr unsigned DTS_LONGDATEFORMAT = 0x4;
// Includes the DTS_UPDOWN bit, so a time format has to be tested as (style & 0x9) == 0x9.
inline constexpr unsigned DTS_TIMEFORMAT = 0x9;
inline constexpr unsigned LVS_SINGLESEL = 0x4;
inline constexpr unsigned LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr unsigned TVS_HASBUTTONS = 0x1;
inline constexpr unsigned TVS_HASLINES = 0x2;
inline constexpr unsigned TVS_LINESATROOT = 0x4;

// Check states.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;

// WM_COMMAND notification codes.
inline constexpr int BN_CLICKED = 0;
inline constexpr int BN_DOUBLECLICKED = 5;
// Equal to BN_CLICKED, so a handler must know which control sent the code.
inline constexpr int STN_CLICKED = 0;
inline constexpr int STN_DBLCLK = 1;
inline constexpr int EN_SETFOCUS = 0x0100;
inline constexpr int EN_KILLFOCUS = 0x0200;
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int LBN_SELCHANGE = 1;
inline constexpr int LBN_DBLCLK = 2;
// The list box and combo box codes for selection change and double click are the same numbers, 1
// and 2.
inline constexpr int CBN_SELCHANGE = 1;
inline constexpr int CBN_DBLCLK = 2;
inline constexpr int CBN_EDITCHANGE = 5;
inline constexpr int CBN_DROPDOWN = 7;
inline constexpr int CBN_CLOSEUP = 8;

// WM_NOTIFY codes.
inline constexpr int NM_CLICK = -2;
// These codes are negative, which keeps them apart from the WM_COMMAND codes above.
inline constexpr int NM_DBLCLK = -3;
inline constexpr int NM_RCLICK = -5;
inline constexpr int NM_SETFOCUS = -7;
inline constexpr int NM_KILLFOCUS = -8;
inline constexpr int LVN_ITEMCHANGED = -101;
inline constexpr int TVN_SELCHANGED = -451;
inline constexpr int TCN_SELCHANGE = -551;
inline constexpr int UDN_DELTAPOS = -722;
inline constexpr int DTN_CLOSEUP = -753;
inline constexpr int DTN_DROPDOWN = -754;
inline constexpr int DTN_DATETIMECHANGE = -759;
inline constexpr int GVN_SELCHANGING = -100;
// Same number as LVN_ITEMCHANGED; only the sender tells a grid from a list.
inline constexpr int GVN_SELCHANGED = -101;
inline constexpr int GVN_BEGINLABELEDIT = -175;
inline constexpr int GVN_ENDLABELEDIT = -176;

// DrawText formats.
inline constexpr unsigned DT_LEFT = 0x0000;
// Left alignment is zero and cannot be tested as a bit; it applies when neither this nor DT_RIGHT
// is set.
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
// On Windows this and DT_BOTTOM take effect only together with DT_SINGLELINE.
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_END_ELLIPSIS = 0x8000;

// Owner-draw item states.
inline constexpr unsigned ODS_SELECTED = 0x0001;
// States are bits and occur together: a selected item with focus has 0x0011.
inline constexpr unsigned ODS_GRAYED = 0x0002;
inline constexpr unsigned ODS_DISABLED = 0x0004;
inline constexpr unsigned ODS_CHECKED = 0x0008;
inline constexpr unsigned ODS_FOCUS = 0x0010;
inline constexpr unsigned ODS_HOTLIGHT = 0x0040;

// Menu flags.
inline constexpr unsigned MF_STRING = 0x0000;
inline constexpr unsigned MF_GRAYED = 0x0001;
inline constexpr unsigned MF_DISABLED = 0x0002;
inline constexpr unsigned MF_CHECKED = 0x0008;
inline constexpr unsigned MF_POPUP = 0x0010;
inline constexpr unsigned MF_OWNERDRAW = 0x0100;
inline constexpr unsigned MF_SEPARATOR = 0x0800;
// Zero, so it is simply the absence of MF_BYPOSITION.
inline constexpr unsigned MF_BYCOMMAND = 0x0000;
inline constexpr unsigned MF_BYPOSITION = 0x0400;
// Belongs to the flags for showing a popup menu, not to those of an item, where the same bit is
// MF_OWNERDRAW.
inline constexpr unsigned TPM_RETURNCMD = 0x0100;

// Mouse flags (MK_*).
inline constexpr unsigned MK_LBUTTON = 0x0001;
// Buttons and modifier keys share one mask: a left drag with Control held is 0x0009.
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
inline constexpr unsigned MK_MBUTTON = 0x0010;

// Virtual keys.
inline constexpr int VK_BACK = 0x08;
// Letters and digits need no constants, because their key codes are the characters themselves, 'X'
// being 88.
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
// The Alt key.
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
// Page Up, with VK_NEXT as Page Down.
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
// F5, for example, is 0x70 + 5 - 1 = 0x74.
inline constexpr int VK_F1 = 0x70; // VK_F1 + n - 1 is Fn
// Reported in place of the real key while an input method is handling it.
inline constexpr int VK_PROCESSKEY = 0xE5;

// Colour sentinels of the grid and list controls.
inline constexpr std::uint32_t CLR_NONE = 0xFFFFFFFFu;
// A colour reference uses only the low 24 bits, so a set high byte cannot collide with a real
// colour. Compare with the sentinels before converting, as TreeCtrl::SetItemColors does.
inline constexpr std::uint32_t CLR_DEFAULT = 0xFF000000u;

} // namespace ui
