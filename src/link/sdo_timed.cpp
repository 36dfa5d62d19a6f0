#include "link/link.h"

// Single timed SDO exchanges and the test-report line.
int Link::SdoDecodeUploadReply(const CanMsg&, uint32_t, uint32_t, int, bool, double& value)
{
    value = 0;
    return 2;
}
uint32_t Link::SdoUploadExpedited(bool, int, uint32_t, int, int, bool, double&) { return 1; }
void Link::SdoDownloadExpedited(bool, int, uint32_t, int, int, int64_t, int) {}
QString Link::FormatPassFail(double, double, double, const QString&) { return QString(); }
