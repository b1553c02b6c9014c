#include "engine/core/json_record.h"

#include "engine/core/json_nesting.h"
#include "engine/core/one_line.h"
#include "engine/core/scene_loader.h"

namespace engine {

std::string JsonRecord::ToJson(const void* record, const TypeInfo& type) {
    return detail::WriteRecord(record, type).dump();
}

void JsonRecord::Overwrite(const std::string& text, void* record, const TypeInfo& type) {
    if (FirstTooDeep(text)) throw JsonRecordError("nested deeper than " + std::to_string(kMaxJsonNesting) + " levels");
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::exception& e) {  // a syntax error or a number out of range
        throw JsonRecordError(std::string("not valid JSON: ") + e.what());
    }
    if (!j.is_object()) throw JsonRecordError("expected a JSON object for " + type.name);
    // Read into a scratch copy first so a bad member leaves the record untouched.
    if (!type.createDefault) throw JsonRecordError(type.name + " can't be created");
    Instance scratch = type.createDefault();
    RemapContext none;
    detail::CopyRecord(scratch.ptr, record, type, none);
    LoadContext ctx("record " + type.name);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = type.FindField(it.key());
        // Unknown members and non-public fields are ignored, as a reader of
        // older or newer saves expects.
        if (!f || f->isStatic || f->access != Access::Public) continue;
        try {
            f->type->read(f->address(type.CastTo(scratch.ptr, *f->owner)), it.value(), ctx);
        } catch (const FieldError& e) {
            throw JsonRecordError(OneLine("member \"" + it.key() + "\"" + e.path() + ": " + e.what()));
        }
    }
    detail::CopyRecord(record, scratch.ptr, type, none);
}

}  // namespace engine
