#pragma once
// Helpers of the tests that check the field tables against the records as the game lays them out.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvel::fixtures {

// A default record with every bit of one member set.
template <auto Member, class Record>
Record AllOnes() {
    Record record;
    record.*Member = decltype(Record{}.*Member)(~0u);
    return record;
}

// The field of that name in a table, found at run time so that a test can name one that is missing.
template <class Table>
const auto& FieldNamed(const Table& fields, std::string_view name) {
    for (const auto& f : fields)
        if (f.name == name) return f;
    throw std::logic_error("no field " + std::string(name));
}

}  // namespace tarvel::fixtures
