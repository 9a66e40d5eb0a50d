#pragma once

#include <optional>

// Where Back on the details page leads: the page that led there, set by the action page and both
// open pages on the way forward, and used up by the details page on the way back.
class CWayBack {
public:
    void Set(int pageId) { pageId_ = pageId; }
    // The page Back leads to, or -1 for none; taking it disengages it.
    int Take() {
        const int pageId = pageId_.value_or(-1);
        pageId_.reset();
        return pageId;
    }
    bool IsSet() const { return pageId_.has_value(); }

private:
    std::optional<int> pageId_;
};
