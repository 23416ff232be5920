#!/usr/bin/env python3
"""Turns the translation tables into typed C++ accessors.

The tables are one JSON file per locale in this folder, named after the locale's language tag
(en.json, ja-JP.json, ...). English is the base: it defines every key, and a key missing from
another locale shows the English text. The format:

  - nested objects are sections, keys are lowerCamelCase names;
  - a text is a string, with named placeholders in braces: "Files: {finished}/{total}";
  - a plural is {"@plural": "count", "one": "...", "other": "..."} with forms among
    zero, one, two, few, many, other (one and other are required);
  - a word list is an array of strings;
  - a string that is exactly "@:" followed by a dotted key path links to that key of the same locale.

Usage:
  generate_translations.py TABLES_DIR                       check the tables only
  generate_translations.py TABLES_DIR --header H --source S  check, then write the C++ files

Inconsistent tables stop with exit status 1 and one line per problem, naming file and key.
"""

import argparse
import json
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

# The locales in the order of AppLocale: (language tag = file name, C++ suffix).
LOCALES = [
    ("en", "En"),
    ("ar", "Ar"),
    ("ja-JP", "JaJp"),
    ("ko-KR", "KoKr"),
    ("ru-RU", "RuRu"),
    ("zh-CN", "ZhCn"),
    ("zh-HK", "ZhHk"),
    ("zh-TW", "ZhTw"),
]
BASE = "en"

# Sections that one locale carries beyond English. No screen reads them; that locale's own links
# point into them.
LOCALE_ONLY_SECTIONS = {"zh-HK": ("sendTab.sendModes",)}

PLURAL_MARKER = "@plural"
PLURAL_FORMS = ("zero", "one", "two", "few", "many", "other")
REQUIRED_PLURAL_FORMS = ("one", "other")
LINK_PREFIX = "@:"
PLACEHOLDER = re.compile(r"\{([A-Za-z_][A-Za-z0-9_]*)\}")
IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
CPP_KEYWORDS = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
    "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
    "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
    "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
    "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
    "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
    "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
    "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
    "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
    # Qt's keyword macros
    "signals", "slots", "emit", "foreach", "forever",
}
# Names the generated root class uses itself.
RESERVED_ROOT_KEYS = {"meta"}


class TableError(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# Table model


@dataclass
class Text:
    value: str


@dataclass
class Link:
    target: str


@dataclass
class Plural:
    param: str
    forms: dict


@dataclass
class WordList:
    items: list


@dataclass
class Section:
    children: dict = field(default_factory=dict)


def kind_name(node):
    return {Text: "a text", Link: "a link", Plural: "a plural", WordList: "a word list",
            Section: "a section"}[type(node)]


class Problems:
    def __init__(self):
        self.lines = []

    def add(self, file, path, message):
        where = f"{file}: {path}" if path else file
        self.lines.append(f"{where}: {message}")


def reject_duplicates(pairs):
    seen = {}
    for key, value in pairs:
        if key in seen:
            raise TableError(f"key \"{key}\" appears twice in one object")
        seen[key] = value
    return seen


def parse_node(value, path, file, problems):
    if isinstance(value, str):
        if value.startswith(LINK_PREFIX):
            return Link(value[len(LINK_PREFIX):])
        return Text(value)
    if isinstance(value, list):
        if not all(isinstance(item, str) for item in value):
            problems.add(file, path, "a word list may hold only strings")
        return WordList([item for item in value if isinstance(item, str)])
    if isinstance(value, dict):
        if PLURAL_MARKER in value:
            return parse_plural(value, path, file, problems)
        section = Section()
        for key, child in value.items():
            child_path = f"{path}.{key}" if path else key
            if not IDENTIFIER.match(key):
                problems.add(file, child_path, "a key must be a name of letters, digits and _")
                continue
            section.children[key] = parse_node(child, child_path, file, problems)
        return section
    problems.add(file, path, f"unsupported value {json.dumps(value)}: expected a string, "
                             "an array of strings or an object")
    return Text("")


def parse_plural(value, path, file, problems):
    param = value[PLURAL_MARKER]
    if not isinstance(param, str) or not IDENTIFIER.match(param):
        problems.add(file, path, f"\"{PLURAL_MARKER}\" must name the count parameter")
        param = "count"
    forms = {}
    for key, form in value.items():
        if key == PLURAL_MARKER:
            continue
        if key not in PLURAL_FORMS:
            problems.add(file, path, f"unknown plural form \"{key}\" "
                                     f"(allowed: {', '.join(PLURAL_FORMS)})")
        elif not isinstance(form, str):
            problems.add(file, path, f"plural form \"{key}\" must be a string")
        else:
            forms[key] = form
    missing = [form for form in REQUIRED_PLURAL_FORMS if form not in value]
    if missing:
        problems.add(file, path, f"a plural needs the forms one and other; missing: "
                                 f"{', '.join(missing)}")
    return Plural(param, forms)


def load_table(path, problems):
    try:
        data = json.loads(path.read_text(encoding="utf-8"), object_pairs_hook=reject_duplicates)
    except (json.JSONDecodeError, TableError, UnicodeDecodeError) as error:
        problems.add(path.name, None, f"unreadable: {error}")
        return Section()
    if not isinstance(data, dict):
        problems.add(path.name, None, "the table must be a JSON object")
        return Section()
    return parse_node(data, "", path.name, problems)


def flatten(section, prefix=""):
    """Every key below `section` as {dotted path: node}, sections included, in file order."""
    nodes = {}
    for key, node in section.children.items():
        path = f"{prefix}.{key}" if prefix else key
        nodes[path] = node
        if isinstance(node, Section):
            nodes.update(flatten(node, path))
    return nodes


# ---------------------------------------------------------------------------------------------
# Checking and resolving


def placeholders(text):
    return PLACEHOLDER.findall(text)


def ordered_unique(names):
    return list(dict.fromkeys(names))


def parameters(node):
    """The accessor's parameters: the plural count first, then placeholders as they first appear."""
    if isinstance(node, Text):
        return ordered_unique(placeholders(node.value))
    if isinstance(node, Plural):
        names = [node.param]
        for form in PLURAL_FORMS:
            names += placeholders(node.forms.get(form, ""))
        return ordered_unique(names)
    return []


@dataclass
class Locale:
    tag: str
    suffix: str
    file: str
    nodes: dict  # dotted path -> node, from this locale's own file


def lookup(locale, base, path):
    """A key of `locale`, or of English when the locale lacks it (the fallback)."""
    if path in locale.nodes:
        return locale.nodes[path]
    return base.nodes.get(path)


def resolve(locale, base, path, problems):
    """Follows links from `path` in `locale` to a text, plural or word list; None on failure."""
    seen = [path]
    node = lookup(locale, base, path)
    while isinstance(node, Link):
        target = node.target
        if target in seen:
            problems.add(locale.file, path, f"links in a circle: {' -> '.join(seen + [target])}")
            return None
        seen.append(target)
        node = lookup(locale, base, target)
        if node is None:
            problems.add(locale.file, path, f"links to the missing key \"{target}\"")
            return None
        if isinstance(node, Section):
            problems.add(locale.file, path, f"links to the section \"{target}\", not a text")
            return None
    return node


def allowed_extra(locale, path):
    """Inside a locale-only section, or a section on the way to one."""
    return any(path == section or path.startswith(section + ".") or section.startswith(path + ".")
               for section in LOCALE_ONLY_SECTIONS.get(locale.tag, ()))


def check_structure(locale, base, problems):
    """Every key of a locale must exist in English with the same shape."""
    for path, node in locale.nodes.items():
        if allowed_extra(locale, path):
            continue
        english = base.nodes.get(path)
        if english is None:
            problems.add(locale.file, path, "key not in the English table")
        elif isinstance(english, Section) != isinstance(node, Section):
            problems.add(locale.file, path,
                         f"is {kind_name(node)} here but {kind_name(english)} in English")


def check_entry(locale, path, english, own, problems):
    """Compares a resolved entry of `locale` with the resolved English one."""
    if type(own) is not type(english):
        problems.add(locale.file, path,
                     f"is {kind_name(own)} here but {kind_name(english)} in English")
        return
    if isinstance(own, WordList):
        if len(own.items) != len(english.items):
            problems.add(locale.file, path, f"word list has {len(own.items)} words, "
                                            f"English has {len(english.items)}")
        return
    expected = parameters(english)
    if isinstance(own, Plural):
        if own.param != english.param:
            problems.add(locale.file, path, f"plural counts \"{own.param}\", "
                                            f"English counts \"{english.param}\"")
            return
        # The count may be left out of a form ("a file"); every other parameter must be there.
        used = set(parameters(own))
        unknown = used - set(expected)
        missing = set(expected) - used - {english.param}
    else:
        used = set(parameters(own))
        unknown = used - set(expected)
        missing = set(expected) - used
    if unknown or missing:
        details = []
        if unknown:
            details.append("unknown " + ", ".join(f"{{{name}}}" for name in sorted(unknown)))
        if missing:
            details.append("missing " + ", ".join(f"{{{name}}}" for name in sorted(missing)))
        problems.add(locale.file, path, "placeholders differ from English: " + "; ".join(details))


@dataclass
class Key:
    path: str
    node: object  # the resolved English entry
    params: list
    entries: list  # resolved entry per locale, in LOCALES order


def build_keys(tables_dir, problems):
    locales = []
    for tag, suffix in LOCALES:
        file = tables_dir / f"{tag}.json"
        if file.exists():
            nodes = flatten(load_table(file, problems))
        elif tag == BASE:
            raise TableError(f"the English table {file} is missing")
        else:
            nodes = {}  # a locale without a table shows English everywhere
        locales.append(Locale(tag, suffix, file.name, nodes))
    known = {f"{tag}.json" for tag, _ in LOCALES}
    for stray in sorted(tables_dir.glob("*.json")):
        if stray.name not in known:
            problems.add(stray.name, None, "not the table of any locale "
                                           f"(expected one of {', '.join(sorted(known))})")

    base = locales[0]
    for locale in locales[1:]:
        check_structure(locale, base, problems)

    keys = []
    for path, node in base.nodes.items():
        if isinstance(node, Section):
            continue
        english = resolve(base, base, path, problems)
        if english is None:
            continue
        params = parameters(english)
        for name in params:
            if name in CPP_KEYWORDS:
                problems.add(base.file, path, f"parameter name \"{name}\" is a C++ keyword")
        entries = [english]
        for locale in locales[1:]:
            own = resolve(locale, base, path, problems)
            if own is None:
                entries.append(english)
                continue
            check_entry(locale, path, english, own, problems)
            entries.append(own)
        keys.append(Key(path, english, params, entries))
    # Links that no English key reaches, in the sections only one locale has.
    for locale in locales[1:]:
        for path, node in locale.nodes.items():
            if isinstance(node, Link) and allowed_extra(locale, path):
                resolve(locale, base, path, problems)
    for path in base.nodes:
        if "." not in path and path in RESERVED_ROOT_KEYS:
            problems.add(base.file, path, "this root key name is reserved by the generated code")
    return base, keys


# ---------------------------------------------------------------------------------------------
# C++ output


def cpp_name(key):
    return key + "_" if key in CPP_KEYWORDS else key


def class_name(path):
    return "Strings" + "".join(part[0].upper() + part[1:] for part in path.split(".")) if path \
        else "Strings"


def u16(text):
    out = []
    for char in text:
        code = ord(char)
        if char == "\\":
            out.append("\\\\")
        elif char == '"':
            out.append('\\"')
        elif char == "\n":
            out.append("\\n")
        elif 0x20 <= code < 0x7F:
            out.append(char)
        elif code <= 0xFFFF:
            out.append(f"\\u{code:04X}")
        else:
            out.append(f"\\U{code:08X}")
    return 'u"' + "".join(out) + '"'


def accessor(key, index, name):
    node = key.node
    if isinstance(node, WordList):
        return f"QStringList {name}() const {{ return root_.list({index}); }}"
    if isinstance(node, Plural):
        others = [p for p in key.params if p != node.param]
        signature = ", ".join([f"qint64 {cpp_name(node.param)}"]
                              + [f"const TextArg& {cpp_name(p)}" for p in others])
        count_arg = f"TextArg({cpp_name(node.param)})"
        args = ", ".join([f"{{u\"{node.param}\", {count_arg}.text()}}"]
                         + [f"{{u\"{p}\", {cpp_name(p)}.text()}}" for p in others])
        return (f"QString {name}({signature}) const {{\n"
                f"        return root_.plural({index}, {cpp_name(node.param)}, {{{args}}});\n"
                f"    }}")
    if key.params:
        signature = ", ".join(f"const TextArg& {cpp_name(p)}" for p in key.params)
        args = ", ".join(f"{{u\"{p}\", {cpp_name(p)}.text()}}" for p in key.params)
        # The alias words make a device's name, which travels to other devices: their values are
        # joined as they are, without the direction marks shown texts get.
        join = "formatPlain" if key.path.startswith("aliasGenerator.") else "format"
        return (f"QString {name}({signature}) const {{\n"
                f"        return root_.{join}({index}, {{{args}}});\n"
                f"    }}")
    return f"QString {name}() const {{ return root_.text({index}); }}"


def write_header(base, keys, out):
    index_of = {key.path: i for i, key in enumerate(keys)}
    sections = [""] + [path for path, node in base.nodes.items() if isinstance(node, Section)]
    names = {}
    for path in sections:
        name = class_name(path)
        if name in names:
            raise TableError(f"sections \"{names[name]}\" and \"{path}\" would share the "
                             f"class name {name}")
        names[name] = path

    def children(path):
        prefix = path + "." if path else ""
        return [(p, n) for p, n in base.nodes.items()
                if p.startswith(prefix) and "." not in p[len(prefix):]]

    lines = [
        "// Generated from the translation tables by generate_translations.py. Do not edit.",
        "#pragma once",
        "",
        '#include "core/i18n/translation_root.h"',
        "",
        "#include <QString>",
        "#include <QStringList>",
        "",
        "namespace qm {",
        "",
    ]
    # Innermost sections first, so that every class is complete before its parent holds it.
    for path in sorted(sections[1:], key=lambda p: -p.count(".")):
        name = class_name(path)
        lines += [
            f"class {name} {{",
            "    const TranslationRoot& root_;",
            "",
            "public:",
            f"    explicit {name}(const TranslationRoot& root) : root_(root) {{}}",
            f"    {name}(const {name}&) = delete;",
            f"    {name}& operator=(const {name}&) = delete;",
            "",
        ]
        lines += section_members(children(path), keys, index_of)
        lines += ["};", ""]

    lines += [
        "// The root of one locale's translations. Sections are members, made once with the root.",
        "class Strings {",
        "    TranslationRoot root_;",
        "",
        "public:",
        "    explicit Strings(AppLocale locale, CardinalResolver cardinal = {})",
        "        : root_(locale, std::move(cardinal)) {}",
        "    Strings(const Strings&) = delete;",
        "    Strings& operator=(const Strings&) = delete;",
        "",
        "    // The locale and the plural resolver this root was built with.",
        "    const TranslationRoot& meta() const { return root_; }",
        "",
    ]
    lines += section_members(children(""), keys, index_of)
    lines += ["};", "", "}  // namespace qm", ""]
    out.write_text("\n".join(lines), encoding="utf-8")


def section_members(children, keys, index_of):
    lines = []
    for path, node in children:
        key = path.rsplit(".", 1)[-1]
        if isinstance(node, Section):
            lines.append(f"    const {class_name(path)} {cpp_name(key)}{{root_}};")
        elif path in index_of:
            lines.append("    " + accessor(keys[index_of[path]], index_of[path], cpp_name(key)))
    return lines


def entry_literal(node, list_name):
    if isinstance(node, WordList):
        return f"{{{{}}, {{}}, {list_name}}}"
    if isinstance(node, Plural):
        forms = ", ".join(u16(node.forms[f]) if f in node.forms else "{}" for f in PLURAL_FORMS)
        return f"{{{{}}, {{{{{forms}}}}}}}"
    return f"{{{u16(node.value)}}}"


def write_source(keys, out, header_include):
    lines = [
        "// Generated from the translation tables by generate_translations.py. Do not edit.",
        f'#include "{header_include}"',
        "",
        '#include "core/i18n/translation_entry.h"',
        "",
        "namespace qm {",
        "namespace {",
        "",
    ]
    for column, (tag, suffix) in enumerate(LOCALES):
        for index, key in enumerate(keys):
            entry = key.entries[column]
            if isinstance(entry, WordList) and (column == 0 or entry is not key.entries[0]):
                words = ", ".join(u16(word) for word in entry.items)
                lines.append(f"constexpr std::u16string_view kWords{suffix}{index}[] = {{{words}}};")
    lines.append("")
    for column, (tag, suffix) in enumerate(LOCALES):
        lines.append(f"// {tag}")
        lines.append(f"const TranslationEntry kEntries{suffix}[] = {{")
        for index, key in enumerate(keys):
            entry = key.entries[column]
            words = f"kWords{suffix if entry is not key.entries[0] else LOCALES[0][1]}{index}"
            literal = entry_literal(entry, words)
            lines.append(f"    {literal},  // {key.path}")
        lines.append("};")
        lines.append("")
    paths = ",\n".join(f"    {u16(key.path)}" for key in keys)
    lines += [
        f"constexpr std::u16string_view kKeyPaths[] = {{\n{paths},\n}};",
        "",
        "}  // namespace",
        "",
        "std::span<const TranslationEntry> translationEntries(AppLocale locale) {",
        "    switch (locale) {",
    ]
    enum_names = {"En": "en", "Ar": "ar", "JaJp": "jaJp", "KoKr": "koKr", "RuRu": "ruRu",
                  "ZhCn": "zhCn", "ZhHk": "zhHk", "ZhTw": "zhTw"}
    for tag, suffix in LOCALES:
        lines.append(f"    case AppLocale::{enum_names[suffix]}: return kEntries{suffix};")
    lines += [
        "    }",
        "    return kEntriesEn;",
        "}",
        "",
        "std::span<const std::u16string_view> translationKeyPaths() { return kKeyPaths; }",
        "",
        "}  // namespace qm",
        "",
    ]
    out.write_text("\n".join(lines), encoding="utf-8")



def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tables", type=Path, help="folder of the <language tag>.json tables")
    parser.add_argument("--header", type=Path, help="generated header to write")
    parser.add_argument("--source", type=Path, help="generated source to write")
    parser.add_argument("--header-include", default="core/i18n/generated_strings.h",
                        help="how the generated source includes the generated header")
    args = parser.parse_args()

    problems = Problems()
    try:
        base, keys = build_keys(args.tables, problems)
    except TableError as error:
        problems.add(str(args.tables), None, str(error))
    if problems.lines:
        print("The translation tables are inconsistent:", file=sys.stderr)
        for line in problems.lines:
            print(f"  {line}", file=sys.stderr)
        return 1
    if args.header and args.source:
        try:
            write_header(base, keys, args.header)
        except TableError as error:
            print(f"The translation tables are inconsistent:\n  {error}", file=sys.stderr)
            return 1
        write_source(keys, args.source, args.header_include)
    return 0


if __name__ == "__main__":
    sys.exit(main())
