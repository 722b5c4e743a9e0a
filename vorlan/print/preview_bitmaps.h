// The preview's resources: bitmaps 400-402 of its tool bar and strings
// 400-402 (hint and tooltip of each button). Registered once.
#pragma once

void RegisterPreviewBitmaps();
void RegisterPreviewStrings();
