#pragma once
// Resource ids shared by the resource script and the code.

#define WAVHEADER_ICON 1
