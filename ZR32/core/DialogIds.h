// Templates, controls and default texts of the library's own dialogs.
#pragma once

namespace zr32::ids {

// ---- templates ----
constexpr int kPasswordDialog = 1110;       // the area password prompt
constexpr int kAuthorizationDialog = 1115;  // account name and authorization code
constexpr int kProgressDialog = 1120;       // connect and log-on progress

// ---- controls ----
constexpr int kEntryField = 100;      // prompt: password; authorization: code
constexpr int kAccountField = 101;    // authorization: account name
constexpr int kStatusText = 101;      // prompt: what is being done
constexpr int kEntryLabel = 50;       // prompt: label of the entry; authorization: code label
constexpr int kAccountLabel = 51;     // authorization: account label
constexpr int kStateUnit = 53;        // hidden: area or unit address
constexpr int kStateMode = 54;        // hidden: prompt mode
constexpr int kStateCancel = 55;      // hidden: handle of the cancel record
constexpr int kProgressLabel = 67;    // connecting / waiting for the call-back
constexpr int kAddressText = 202;     // the unit address
constexpr int kCountDown = 1002;      // minutes:seconds left of the call-back wait
constexpr int kIconFirst = 1121;      // icons 1121-1126 of the prompt's modes
constexpr int kIconLast = 1126;

// ---- default texts of task "ZR32" ----
constexpr unsigned kTextOk = 1;
constexpr unsigned kTextCancel2 = 2;
constexpr unsigned kTextPasswordLabel = 50;
constexpr unsigned kTextPasswordTitle = 51;
constexpr unsigned kTextLoggedOn = 60;
constexpr unsigned kTextAuthTitle = 61;
constexpr unsigned kTextAuthCode = 62;
constexpr unsigned kTextAccount = 63;
constexpr unsigned kTextLogOnTitle = 66;
constexpr unsigned kTextConnectingUnit = 67;
constexpr unsigned kTextWaitCallBack = 68;
constexpr unsigned kTextDisabling = 100;
constexpr unsigned kTextEnabling = 101;
constexpr unsigned kTextChecking = 230;
constexpr unsigned kTextSupport = 231;
constexpr unsigned kTextCancel = 251;
constexpr unsigned kTextConnectLabel = 252;
constexpr unsigned kTextConnectTitle = 253;

}  // namespace zr32::ids
