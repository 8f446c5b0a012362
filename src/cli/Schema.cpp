// tarvel schema: the JSON Schema of every document the command line prints and takes. The members of a
// hero and of an item are written in from the field tables, so a field added there is in the schema too.

#include <string>
#include <string_view>

#include "cli/Commands.h"
#include "cli/ShownFields.h"
#include "hero/format/HeroFields.h"
#include "items/format/ItemFields.h"

namespace tarvel::cli {
namespace {

// The schema with its marks: "@HERO_REFS@" and "@ITEM_REFS@" stand for the members of a hero and of an
// item, "@HERO_NAMES@" and "@ITEM_NAMES@" for their names as a list. The documents that are taken (apply's)
// are those printed, every member but those that name the hero or the row optional.
constexpr std::string_view kSchema = R"schema({
  "$schema": "https://json-schema.org/draft/2020-12/schema",
  "title": "The JSON documents of tarvel",
  "description": "Every document tarvel prints with --json, and those tarvel apply takes. Each is one object with \"format\": 1. Heroes, slots and inventory entries count from 1.",
  "anyOf": [
    {"$ref": "#/$defs/slots"},
    {"$ref": "#/$defs/heroes"},
    {"$ref": "#/$defs/hero"},
    {"$ref": "#/$defs/items"},
    {"$ref": "#/$defs/diff"},
    {"$ref": "#/$defs/backups"},
    {"$ref": "#/$defs/write"},
    {"$ref": "#/$defs/export"},
    {"$ref": "#/$defs/restore"},
    {"$ref": "#/$defs/restoreOfAMissingSave"},
    {"$ref": "#/$defs/heroesTaken"},
    {"$ref": "#/$defs/itemsTaken"},
    {"$ref": "#/$defs/failure"}
  ],
  "$defs": {
    "format": {"type": "integer", "const": 1},
    "slotNumber": {"type": "integer", "minimum": 1, "maximum": 10},
    "heroNumber": {"type": "integer", "minimum": 1},
    "saveFile": {"type": "string", "pattern": "^TARVEL\\.SA[0-9]$"},
    "row": {"type": "string", "pattern": "^(amulet|helm|plate|shield|sword|axe|bow|arrows|ring1|ring2|bracelet1|bracelet2|inventory:[1-9][0-9]*)$"},
    "value": {"description": "A number, or as text a value that no JSON number holds (a float that is not finite).", "type": ["number", "string"]},
    "cutShort": {
      "description": "The saves that a write left cut short, each with the copy from before that write; [] when there is none.",
      "type": "array",
      "items": {
        "type": "object",
        "additionalProperties": false,
        "required": ["Slot", "SaveFile", "Copy"],
        "properties": {
          "Slot": {"$ref": "#/$defs/slotNumber"},
          "SaveFile": {"$ref": "#/$defs/saveFile"},
          "Copy": {"description": "the copy's name in the Backup folder", "type": "string"}
        }
      }
    },
    "slots": {
      "description": "tarvel slots --json",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "GameFolder", "IndexOpens", "CutShort", "Slots"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "GameFolder": {"type": "string"},
        "IndexOpens": {"type": "boolean"},
        "CutShort": {"$ref": "#/$defs/cutShort"},
        "Slots": {
          "type": "array",
          "minItems": 10,
          "maxItems": 10,
          "items": {
            "type": "object",
            "additionalProperties": false,
            "required": ["Slot", "SaveFile", "Name", "Empty", "Opens"],
            "properties": {
              "Slot": {"$ref": "#/$defs/slotNumber"},
              "SaveFile": {"$ref": "#/$defs/saveFile"},
              "Name": {"description": "null for an empty slot", "type": ["string", "null"]},
              "Empty": {"type": "boolean"},
              "Opens": {"type": "boolean"}
            }
          }
        }
      }
    },
    "heroes": {
      "description": "tarvel heroes SLOT --json",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Slot", "SaveFile", "CutShort", "HeroCount", "Heroes"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Slot": {"$ref": "#/$defs/slotNumber"},
        "SaveFile": {"$ref": "#/$defs/saveFile"},
        "CutShort": {"$ref": "#/$defs/cutShort"},
        "HeroCount": {"type": "integer", "minimum": 0},
        "Heroes": {
          "type": "array",
          "items": {
            "type": "object",
            "additionalProperties": false,
            "required": ["Hero", @HERO_NAMES@],
            "properties": {"Hero": {"$ref": "#/$defs/heroNumber"}, @HERO_REFS@}
          }
        }
      }
    },
    "hero": {
      "description": "tarvel hero SLOT HERO --json",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Slot", "SaveFile", "CutShort", "Hero", @HERO_NAMES@],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Slot": {"$ref": "#/$defs/slotNumber"},
        "SaveFile": {"$ref": "#/$defs/saveFile"},
        "CutShort": {"$ref": "#/$defs/cutShort"},
        "Hero": {"$ref": "#/$defs/heroNumber"},
        @HERO_REFS@
      }
    },
    "item": {
      "type": "object",
      "additionalProperties": false,
      "required": ["Row", "FileOffset", "HoldsItem", "Kind", @ITEM_NAMES@],
      "properties": {
        "Row": {"$ref": "#/$defs/row"},
        "FileOffset": {"type": "integer", "minimum": 0},
        "HoldsItem": {"type": "boolean"},
        "Kind": {"description": "how Value5 and Value6 are read", "enum": ["integer", "float"]},
        @ITEM_REFS@
      }
    },
    "items": {
      "description": "tarvel items SLOT HERO --json",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Slot", "SaveFile", "CutShort", "Hero", "InventoryMax", "Equipment", "Inventory"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Slot": {"$ref": "#/$defs/slotNumber"},
        "SaveFile": {"$ref": "#/$defs/saveFile"},
        "CutShort": {"$ref": "#/$defs/cutShort"},
        "Hero": {"$ref": "#/$defs/heroNumber"},
        "InventoryMax": {"type": "integer", "minimum": 0},
        "Equipment": {"type": "array", "minItems": 12, "maxItems": 12, "items": {"$ref": "#/$defs/item"}},
        "Inventory": {"type": "array", "items": {"$ref": "#/$defs/item"}}
      }
    },
    "change": {
      "description": "One field's change, read from Before to After: in a write's report the save as it was and as it is written; in diff the other file and the save; in restore --dry-run the save now and the copy. A scaled field holds its exact value in Before and After and the whole numbers stored in StoredBefore and StoredAfter.",
      "type": "object",
      "additionalProperties": false,
      "required": ["Hero", "Field", "Before", "After"],
      "dependentRequired": {"StoredBefore": ["StoredAfter"], "StoredAfter": ["StoredBefore"]},
      "properties": {
        "Hero": {"$ref": "#/$defs/heroNumber"},
        "Row": {"$ref": "#/$defs/row"},
        "Field": {"type": "string"},
        "Before": {"$ref": "#/$defs/value"},
        "After": {"$ref": "#/$defs/value"},
        "StoredBefore": {"type": "integer"},
        "StoredAfter": {"type": "integer"}
      }
    },
    "onlyIn": {
      "description": "A hero or an inventory entry that only one of the two holds.",
      "type": "object",
      "additionalProperties": false,
      "required": ["Hero", "OnlyIn"],
      "properties": {
        "Hero": {"$ref": "#/$defs/heroNumber"},
        "Row": {"$ref": "#/$defs/row"},
        "OnlyIn": {"enum": ["save", "other"]}
      }
    },
    "diff": {
      "description": "tarvel diff SLOT --json, and tarvel restore SLOT COPY --dry-run --json",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Slot", "SaveFile", "CutShort", "SavePath", "Against", "Differences"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Slot": {"$ref": "#/$defs/slotNumber"},
        "SaveFile": {"$ref": "#/$defs/saveFile"},
        "CutShort": {"$ref": "#/$defs/cutShort"},
        "SavePath": {"type": "string"},
        "Against": {"type": "string"},
        "Differences": {"type": "array", "items": {"oneOf": [{"$ref": "#/$defs/change"}, {"$ref": "#/$defs/onlyIn"}]}}
      }
    },
    "backups": {
      "description": "tarvel backups SLOT --json",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Slot", "SaveFile", "CutShort", "BackupFolder", "Copies"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Slot": {"$ref": "#/$defs/slotNumber"},
        "SaveFile": {"$ref": "#/$defs/saveFile"},
        "CutShort": {"$ref": "#/$defs/cutShort"},
        "BackupFolder": {"type": "string"},
        "Copies": {
          "type": "array",
          "items": {
            "type": "object",
            "additionalProperties": false,
            "required": ["Copy", "Path", "Original", "Number", "Taken", "Bytes"],
            "properties": {
              "Copy": {"type": "string"},
              "Path": {"type": "string"},
              "Original": {"type": "boolean"},
              "Number": {"description": "null for the original", "type": ["integer", "null"], "minimum": 1},
              "Taken": {"description": "ISO 8601 with the offset from UTC", "type": "string", "pattern": "^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:[0-9]{2})$"},
              "Bytes": {"type": "integer", "minimum": 0}
            }
          }
        }
      }
    },
    "write": {
      "description": "The report of tarvel hero --set, item, apply and import",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Command", "Slot", "SaveFile", "SavePath", "Changes", "BytesChange", "DryRun", "Saved", "Backup"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Command": {"enum": ["hero", "item", "apply", "import"]},
        "Slot": {"$ref": "#/$defs/slotNumber"},
        "SaveFile": {"$ref": "#/$defs/saveFile"},
        "SavePath": {"type": "string"},
        "Changes": {"type": "array", "items": {"$ref": "#/$defs/change"}},
        "BytesChange": {"type": "boolean"},
        "DryRun": {"type": "boolean"},
        "Saved": {"type": "boolean"},
        "Backup": {"description": "the copy taken before the write; null when none was", "type": ["string", "null"]}
      }
    },
    "export": {
      "description": "The report of tarvel export",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Command", "Slot", "SaveFile", "Hero", "Row", "Kind", "File", "Replaced", "DryRun", "Written"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Command": {"const": "export"},
        "Slot": {"$ref": "#/$defs/slotNumber"},
        "SaveFile": {"$ref": "#/$defs/saveFile"},
        "Hero": {"$ref": "#/$defs/heroNumber"},
        "Row": {"$ref": "#/$defs/row"},
        "Kind": {"description": "the exchange file's kind of item", "type": "string"},
        "File": {"type": "string"},
        "Replaced": {"type": "boolean"},
        "DryRun": {"type": "boolean"},
        "Written": {"type": "boolean"}
      }
    },
    "restore": {
      "description": "The report of tarvel restore",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Command", "Slot", "SaveFile", "SavePath", "Restored", "Backup"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Command": {"const": "restore"},
        "Slot": {"$ref": "#/$defs/slotNumber"},
        "SaveFile": {"$ref": "#/$defs/saveFile"},
        "SavePath": {"type": "string"},
        "Restored": {"type": "string"},
        "Backup": {"description": "the copy of the save as it was; null when there was no save", "type": ["string", "null"]}
      }
    },
    "restoreOfAMissingSave": {
      "description": "tarvel restore SLOT COPY --dry-run --json when the save is not there",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Slot", "SaveFile", "SavePath", "Against", "SaveMissing"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Slot": {"$ref": "#/$defs/slotNumber"},
        "SaveFile": {"$ref": "#/$defs/saveFile"},
        "SavePath": {"type": "string"},
        "Against": {"type": "string"},
        "SaveMissing": {"const": true}
      }
    },
    "heroesTaken": {
      "description": "What tarvel apply takes of the shape of tarvel heroes SLOT --json: a hero or a field left out stays as it is.",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Slot", "SaveFile", "Heroes"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Slot": {"$ref": "#/$defs/slotNumber"},
        "SaveFile": {"$ref": "#/$defs/saveFile"},
        "CutShort": {"description": "left aside", "$ref": "#/$defs/cutShort"},
        "HeroCount": {"type": "integer", "minimum": 0},
        "Heroes": {
          "type": "array",
          "items": {
            "type": "object",
            "additionalProperties": false,
            "required": ["Hero"],
            "properties": {"Hero": {"$ref": "#/$defs/heroNumber"}, @HERO_REFS@}
          }
        }
      }
    },
    "itemsTaken": {
      "description": "What tarvel apply takes of the shape of tarvel items SLOT HERO --json: a row or a field left out stays as it is.",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Slot", "SaveFile", "Hero"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Slot": {"$ref": "#/$defs/slotNumber"},
        "SaveFile": {"$ref": "#/$defs/saveFile"},
        "CutShort": {"description": "left aside", "$ref": "#/$defs/cutShort"},
        "Hero": {"$ref": "#/$defs/heroNumber"},
        "InventoryMax": {"type": "integer", "minimum": 0},
        "Equipment": {"type": "array", "items": {"$ref": "#/$defs/itemTaken"}},
        "Inventory": {"type": "array", "items": {"$ref": "#/$defs/itemTaken"}}
      }
    },
    "itemTaken": {
      "type": "object",
      "additionalProperties": false,
      "required": ["Row"],
      "properties": {
        "Row": {"$ref": "#/$defs/row"},
        "FileOffset": {"type": "integer", "minimum": 0},
        "HoldsItem": {"type": "boolean"},
        "Kind": {"enum": ["integer", "float"]},
        @ITEM_REFS@
      }
    },
    "failure": {
      "description": "What a command that fails prints under --json, where its own document would have gone: usage (exit status 2), failed (3) or busy (75: another writer kept the lock, or the save changed underneath).",
      "type": "object",
      "additionalProperties": false,
      "required": ["format", "Command", "Outcome", "ExitStatus", "Message", "Refusals"],
      "properties": {
        "format": {"$ref": "#/$defs/format"},
        "Command": {"description": "null when the command line names no command", "type": ["string", "null"]},
        "Outcome": {"enum": ["usage", "failed", "busy"]},
        "ExitStatus": {"enum": [2, 3, 75]},
        "Message": {"description": "the whole text, as standard error has it", "type": "string"},
        "Refusals": {
          "description": "every mistake of a document apply refused; for any other failure the one refusal, its Path and Names null",
          "type": "array",
          "minItems": 1,
          "items": {
            "type": "object",
            "additionalProperties": false,
            "required": ["Path", "Names", "Message"],
            "properties": {
              "Path": {"description": "the place in the document, counted from 0", "type": ["string", "null"]},
              "Names": {"description": "what the place belongs to, counted from 1: hero 1, hero 1 sword", "type": ["string", "null"]},
              "Message": {"type": "string"}
            }
          }
        }
      }
    }
  }
}
)schema";

// The quoted names are joined by ", " for the "required" lists. Fields named A and B give "A", "B"
// with their quotes, and no fields give an empty string.
std::string Names(const FieldValues& fields) {
    std::string text;
    for (const FieldValue& f : fields) text += (text.empty() ? "" : ", ") + ("\"" + f.name + "\"");
    return text;
}

// A field that holds no number is typed as a string. A number is typed "number" only when
// kHeroFields has an entry of the same name with raw set. Every other number, including one whose
// name is in no table entry, is typed "integer".
const std::string& HeroFieldSchema(const FieldValue& f) {
    // The three strings are function statics, so the references handed back stay valid after the
    // call.
    static const std::string text = R"({"type": "string"})", number = R"({"type": "number"})",
                             whole = R"({"type": "integer"})";
    if (!f.number) return text;
    // A scaled field shows its exact value, with the fraction the save holds; the others are whole numbers.
    for (const HeroField& h : kHeroFields)
        if (h.raw && h.name == f.name) return number;
    return whole;
}

// The match is by name and width together. A field of width 4 in kItemFields refers to the shared
// "value" definition, which also takes a string for a float that is not finite. Any other item
// field, or one not in the table, is typed "integer".
const std::string& ItemFieldSchema(const FieldValue& f) {
    // These are function statics, like those in HeroFieldSchema, so the references returned
    // outlive the call.
    static const std::string whole = R"({"type": "integer"})", value = R"({"$ref": "#/$defs/value"})";
    for (const ItemField& i : kItemFields)
        if (i.name == f.name && i.width == 4) return value;
    return whole;
}

void Replace(std::string& text, std::string_view mark, const std::string& by) {
    // Every occurrence is replaced. The search resumes just past the inserted text, so the
    // inserted text is never searched again. In the template, @HERO_REFS@ stands 3 times (heroes,
    // hero, heroesTaken), @ITEM_REFS@ twice (item, itemTaken), @HERO_NAMES@ twice and @ITEM_NAMES@
    // once; all of them go in one call each.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
}

}  // namespace

std::string SchemaText() {
    // The template is copied, so the constant stays unchanged, and each call builds the schema
    // anew from the field tables.
    std::string schema(kSchema);
    // Only the names and the number flags of the fields are used. The default record's values
    // never reach the schema.
    const FieldValues hero = HeroFieldsOf(HeroRecord{});
    // The template already declares a FileOffset member, with minimum 0, in both item and
    // itemTaken. The field named by kFileOffsetField is therefore kept out of both the generated
    // members and the generated names. Items are listed with ValueKind::Integer, and each field's
    // schema comes from ItemFieldSchema, whatever kind that listing shows.
    FieldValues item;
    for (const FieldValue& f : ItemFieldsOf(ItemRecord{}, ValueKind::Integer))
        if (f.name != kFileOffsetField) item.push_back(f);
    std::string heroRefs, itemRefs;
    // Each member becomes "Name": {schema}, and the members are joined by ", " so that they fit
    // between the fixed members already written around each mark. The same text serves the printed
    // documents, where the names are also required, and the taken ones, where only Hero or Row is
    // required.
    for (const FieldValue& f : hero)
        heroRefs += (heroRefs.empty() ? "" : ", ") + ("\"" + f.name + "\": " + HeroFieldSchema(f));
    for (const FieldValue& f : item)
        itemRefs += (itemRefs.empty() ? "" : ", ") + ("\"" + f.name + "\": " + ItemFieldSchema(f));
    // The four marks are distinct strings, and none is part of another. The replacements therefore
    // give the same result in any order, as long as no field name or schema text itself contains a
    // mark.
    Replace(schema, "@HERO_REFS@", heroRefs);
    Replace(schema, "@ITEM_REFS@", itemRefs);
    Replace(schema, "@HERO_NAMES@", Names(hero));
    Replace(schema, "@ITEM_NAMES@", Names(item));
    return schema;
}

int RunSchema(const Context& context) {
    // The template's raw string ends with a newline after its closing brace, so the printed schema
    // ends with one too.
    context.out << SchemaText();
    return kExitOk;
}

}  // namespace tarvel::cli
