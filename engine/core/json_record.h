// Records to and from compact JSON, through the records' reflection tables:
// the public instance fields in declaration order (base classes first), no
// whitespace.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/core/reflection.h"

namespace engine {

class JsonRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonRecord {
public:
    static std::string ToJson(const void* record, const TypeInfo& type);
    // The same text into `out` (replacing what it held). A record of plain
    // fields (true/false, numbers, texts) is written without building a JSON
    // value, so an `out` kept from an earlier call allocates nothing when
    // long enough.
    static void WriteJson(const void* record, const TypeInfo& type, std::string& out);
    // Members present in the text replace the fields of that name; the other
    // fields keep their values. Throws JsonRecordError (and leaves the record
    // as it was) when the text is not readable as this record, a member
    // given twice included.
    static void Overwrite(const std::string& text, void* record, const TypeInfo& type);

    // The members of `text` that are not written fields of the record, each
    // as ",\"NAME\":VALUE" in the text's order ("" when there are none or the
    // text isn't a readable object): what a writer appends to keep members
    // of a newer or older save that this record doesn't know.
    static std::string UnknownMembers(const std::string& text, const TypeInfo& type);

    template <class T>
    static std::string ToJson(const T& record) {
        return ToJson(&record, T::StaticType());
    }
    template <class T>
    static void WriteJson(const T& record, std::string& out) {
        WriteJson(&record, T::StaticType(), out);
    }
    template <class T>
    static T FromJson(const std::string& text) {
        T r{};
        Overwrite(text, &r, T::StaticType());
        return r;
    }
    template <class T>
    static std::string UnknownMembers(const std::string& text) {
        return UnknownMembers(text, T::StaticType());
    }
    template <class T>
    static void Overwrite(const std::string& text, T& record) {
        Overwrite(text, &record, T::StaticType());
    }
};

}  // namespace engine
