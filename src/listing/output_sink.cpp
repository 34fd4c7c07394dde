#include "listing/output_sink.h"

#include "listing/block_writer.h"

OutputSink::OutputSink(std::FILE* stream, bool gather)
    : stream_(stream), gather_(gather), block_(buffer_), capacity_(sizeof buffer_) {}

// The writer thread is joined here, having written all it was handed.
OutputSink::~OutputSink() = default;

void OutputSink::flush() {
    hand_committed();
#if QUARVEL_WRITER_THREAD
    if (writer_ != nullptr && !writer_->drain()) failed_ = true;
#endif
    used_ = 0;
    written_ = 0;
}

void OutputSink::flush_committed() {
    hand_committed();
}

// The committed bytes not yet sent go to the writer, or straight to the stream.
void OutputSink::hand_committed() {
    if (used_ == written_) return;
#if QUARVEL_WRITER_THREAD
    if (writer_ != nullptr) {
        if (!failed_ && !writer_->hand(block_ + written_, used_ - written_)) failed_ = true;
        written_ = used_;
        return;
    }
#endif
    write_through(block_ + written_, used_ - written_);
    written_ = used_;
}

// The block is full. The first time, it is written here and the writer thread starts, with
// blocks of its own; from then on a full block goes to the writer and the next is filled.
void OutputSink::make_room() {
#if QUARVEL_WRITER_THREAD
    if (writer_ != nullptr) {
        hand_committed();
        if (!writer_->next_block()) failed_ = true;
        block_ = writer_->current_block();
        used_ = 0;
        written_ = 0;
        return;
    }
    flush();
    if (gather_ && !writer_tried_ && !failed_) {
        writer_tried_ = true;
        writer_ = BlockWriter::start(stream_);
        if (writer_ != nullptr) {
            block_ = writer_->current_block();
            capacity_ = BlockWriter::block_bytes;
        }
    }
#else
    flush();
#endif
}
