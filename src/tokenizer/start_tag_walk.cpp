// SPDX-License-Identifier: MIT
// start_tag_walk.cpp - one run of the markup run's tag walk over a single tag: a run whose
// input is the tag, begun as the run begins a start tag at its '<'.
#include "tokenizer/start_tag_walk.h"

#include "tokenizer/markup_run.h"

namespace {

template <bool html>
bool walk(const unsigned char* bytes, std::size_t length, TagAttributes& tag) {
    using namespace markup_run_detail;
    MarkupRun run{};
    run.data = bytes;
    run.end = run.stop_end = run.uncut_most = length;
    MarkupState m;
    m.open = Markup::start_tag;
    m.opening = 1;
    LineFeeds feeds;
    bool switching = false;
    AttributeRecorder rec{&tag, 0};
    const std::size_t gt = tag_end<html>(run, m, feeds, switching, rec);
    return gt != 0 && gt + 1 == length && rec.taken;
}

}  // namespace

bool walk_start_tag(const unsigned char* bytes, std::size_t length, bool html, TagAttributes& tag) {
    return html ? walk<true>(bytes, length, tag) : walk<false>(bytes, length, tag);
}
