/*
 * Counts unanswered reads in a row by comparing the link's timeout counter with its value at the
 * previous call.
 */
#include "link/silence.h"

#include "link/link.h"

SilenceWatch::SilenceWatch(const Link& link, int silentReads)
    : link_(link), noReplies_(link.glbNoReplyTimeouts), limit_(silentReads)
{
}

bool SilenceWatch::noteRead()
{
    // A failed read that left the counter unmoved did get a reply, so it ends the run.
    const bool unanswered = !link_.SdoReadOk && link_.glbNoReplyTimeouts != noReplies_;
    noReplies_ = link_.glbNoReplyTimeouts;
    run_ = unanswered ? run_ + 1 : 0;
    return silent();
}
