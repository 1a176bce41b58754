// The resource and control numbers of the Versions dialog, shared by its
// resource script (kvlaunch/versions_dialog.rc) and its dialog procedure
// (win32_messages.cpp).
#pragma once

#define KV_VERSIONS_DIALOG 100
#define KV_VERSIONS_EDIT 101
#define KV_VERSIONS_LIST 102
#define KV_VERSIONS_SELECTION_LABEL 103
#define KV_VERSIONS_LIST_LABEL 104
// The selection is at most this many characters.
#define KV_VERSIONS_MAX_SELECTION 126
