// SPDX-License-Identifier: MIT
#include "listing/output_sink.h"

#include "listing/block_writer.h"

OutputSink::OutputSink(std::FILE* stream, bool gather, bool threads)
    : stream_(stream),
      gather_(gather),
      threads_(threads),
      buffer_(new char[buffer_bytes]),
      block_(buffer_.get()),
      limit_(block_ + buffer_bytes),
      used_(block_),
      written_(block_) {}

// The writer thread is joined here, having written all it was handed.
OutputSink::~OutputSink() = default;

void OutputSink::flush() {
    hand_committed();
#if QUARVEL_WRITER_THREAD
    if (writer_ != nullptr && !writer_->drain()) writer_failed();
#endif
    start_over();
}

void OutputSink::flush_committed() {
    hand_committed();
}

#if QUARVEL_WRITER_THREAD
void OutputSink::writer_failed() {
    failed_ = true;
    writer_->stop_after_failure();
    failure_errno_ = writer_->failure_errno();
}
#endif

// The committed bytes not yet sent go to the writer, or straight to the stream.
void OutputSink::hand_committed() {
    if (used_ == written_) return;
#if QUARVEL_WRITER_THREAD
    if (writer_ != nullptr) {
        if (!failed_ && !writer_->hand(written_, static_cast<std::size_t>(used_ - written_))) writer_failed();
        written_ = used_;
        return;
    }
#endif
    write_through(written_, static_cast<std::size_t>(used_ - written_));
    written_ = used_;
}

// The block is full. The first few times it is written here; then the writer thread starts,
// with blocks of its own, and from then on a full block goes to the writer and the next is
// filled. A thread costs more to start than it gains on a listing that ends soon after.
constexpr int blocks_before_writer = 2;

void OutputSink::make_room() {
#if QUARVEL_WRITER_THREAD
    if (writer_ != nullptr) {
        hand_committed();
        if (!writer_->next_block()) writer_failed();
        block_ = writer_->current_block();
        limit_ = block_ + BlockWriter::block_bytes;
        start_over();
        return;
    }
    flush();
    // Counted only up to the one block at which the writer is tried, once.
    if (gather_ && threads_ && !failed_ && full_blocks_ < blocks_before_writer && ++full_blocks_ == blocks_before_writer) {
        writer_ = BlockWriter::start(stream_);
        if (writer_ != nullptr) {
            block_ = writer_->current_block();
            limit_ = block_ + BlockWriter::block_bytes;
            start_over();
        }
    }
#else
    flush();
#endif
}
