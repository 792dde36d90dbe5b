// The start of a class-library program: its application object does the rest.
#include "afxwin.h"

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
