#pragma once
// What the field tables of the game's records are made of: the member of the in-memory record that a field
// fills, a walk that reads or writes a record's fields one byte per file operation, and the checks that keep
// a table's offsets honest. The tables themselves live beside their records (HeroFields.h, ItemFields.h).

#include <cstdint>
#include <optional>

#include "platform/files/RecordFile.h"

namespace tarvel {

// The highest number of an unsigned field that many bytes wide.
constexpr int64_t HighestOfWidth(uint32_t width) { return (int64_t(1) << (8 * width)) - 1; }

// The member of Record that a field fills: an 8-, 16- or 32-bit number, signed or not. It moves the field's
// bits, widened to 32 bits on the way out and cut to the member's width on the way in. An empty one stands
// for bytes that have no member.
template <class Record>
class FieldMember {
public:
    constexpr FieldMember() = default;
    constexpr FieldMember(uint8_t Record::*m) : u8_(m) {}
    constexpr FieldMember(uint16_t Record::*m) : u16_(m) {}
    constexpr FieldMember(uint32_t Record::*m) : u32_(m) {}
    constexpr FieldMember(int32_t Record::*m) : i32_(m) {}

    constexpr explicit operator bool() const { return u8_ || u16_ || u32_ || i32_; }

    constexpr uint32_t Get(const Record& r) const {
        if (u8_) return r.*u8_;
        if (u16_) return r.*u16_;
        if (u32_) return r.*u32_;
        if (i32_) return uint32_t(r.*i32_);
        return 0;
    }
    constexpr void Set(Record& r, uint32_t bits) const {
        if (u8_) r.*u8_ = uint8_t(bits);
        if (u16_) r.*u16_ = uint16_t(bits);
        if (u32_) r.*u32_ = bits;
        if (i32_) r.*i32_ = int32_t(bits);
    }
    // Whether the member holds a signed number.
    constexpr bool Signed() const { return i32_ != nullptr; }
    // Where the member lies in r; none for an empty one. Comparing two members' places in one record gives
    // the order in which Record declares them.
    constexpr const void* In(const Record& r) const {
        if (u8_) return &(r.*u8_);
        if (u16_) return &(r.*u16_);
        if (u32_) return &(r.*u32_);
        if (i32_) return &(r.*i32_);
        return nullptr;
    }

private:
    uint8_t Record::*u8_ = nullptr;
    uint16_t Record::*u16_ = nullptr;
    uint32_t Record::*u32_ = nullptr;
    int32_t Record::*i32_ = nullptr;
};

// Reads or writes the fields of one record that begins at `base` in a file opened with 1-byte records, as
// little-endian numbers of 1, 2 or 4 bytes, one byte per operation, lowest first. Every field names its
// offset in the record and the walk compares it with the position it has reached: a field that follows on
// from the one before is read or written where the file stands, and only one that does not (the first one,
// or one after a gap) positions the file first. A failing byte raises IoError and leaves the bytes before
// it read or written.
class FieldWalk {
public:
    FieldWalk(RecordFile& file, uint32_t base) : file_(file), base_(base) {}

    uint32_t Read(uint32_t offset, uint32_t width) {
        Reach(offset);
        uint32_t bits = width == 1 ? file_.ReadByte() : width == 2 ? file_.ReadWord() : file_.ReadDword();
        at_ = offset + width;
        return bits;
    }
    void Write(uint32_t offset, uint32_t width, uint32_t bits) {
        Reach(offset);
        if (width == 1) {
            file_.WriteByte(uint8_t(bits));
        } else if (width == 2) {
            file_.WriteWord(uint16_t(bits));
        } else {
            file_.WriteDword(bits);
        }
        at_ = offset + width;
    }

private:
    void Reach(uint32_t offset) {
        if (at_ != offset) file_.Seek(base_ + offset);
        at_ = offset;
    }

    RecordFile& file_;
    uint32_t base_;
    std::optional<uint32_t> at_;  // the offset the file stands at; none before the first field
};

// A field table in file order: every field 1, 2 or 4 bytes wide, after the end of the one before it, and
// inside a record of recordSize bytes.
template <class Table>
constexpr bool InFileOrder(const Table& fields, uint32_t recordSize) {
    uint32_t end = 0;
    for (const auto& f : fields) {
        if (f.width != 1 && f.width != 2 && f.width != 4) return false;
        if (f.offset < end) return false;
        end = f.offset + f.width;
    }
    return end <= recordSize;
}

// How many times a walk over the whole table positions the file: once for the first field and once for
// every field that does not follow on from the one before.
template <class Table>
constexpr int SeeksOf(const Table& fields) {
    int seeks = 0;
    std::optional<uint32_t> at;
    for (const auto& f : fields) {
        if (at != f.offset) ++seeks;
        at = f.offset + f.width;
    }
    return seeks;
}

// The first byte after the table's last field.
template <class Table>
constexpr uint32_t EndOf(const Table& fields) {
    uint32_t end = 0;
    for (const auto& f : fields) end = f.offset + f.width;
    return end;
}

// Little-endian numbers of 1, 2 or 4 bytes in a record held in memory.
template <class Bytes>
constexpr uint32_t GetLittle(const Bytes& b, uint32_t at, uint32_t width) {
    uint32_t bits = 0;
    for (uint32_t i = 0; i < width; ++i) bits |= uint32_t(b[at + i]) << (8 * i);
    return bits;
}
template <class Bytes>
constexpr void PutLittle(Bytes& b, uint32_t at, uint32_t width, uint32_t bits) {
    for (uint32_t i = 0; i < width; ++i) b[at + i] = uint8_t(bits >> (8 * i));
}

}  // namespace tarvel
