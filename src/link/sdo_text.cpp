#include "link/link.h"

// Segmented text transfers.
QString Link::SdoReadString(uint32_t, int, bool) { return QString(); }
int Link::SdoWriteString(uint32_t, int, const QString&) { return 0; }
