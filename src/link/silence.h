#pragma once
// Ends a long pass of reads once the node has stopped answering: a read the node answered (an
// abort reply counts) starts the count again; a read that got no reply at all adds one. A pass of
// hundreds of reads would otherwise wait out every one of them (about 0.6 s each).
class Link;

class SilenceWatch {
public:
    static constexpr int kSilentReads = 3;
    explicit SilenceWatch(const Link& link, int silentReads = kSilentReads);
    // Called after each read of the pass; returns whether the node has gone silent.
    bool noteRead();
    bool silent() const { return run_ >= limit_; }

private:
    const Link& link_;
    long noReplies_;
    int run_ = 0;
    int limit_;
};
