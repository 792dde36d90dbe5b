// The log-on starter: starts the launcher ZRLH32 beside it and ends.
#pragma once

#include <afxwin.h>

class CZRLH_Vista_LaunchApp : public CWinApp {
public:
    BOOL InitInstance() override;
};
