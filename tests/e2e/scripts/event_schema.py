#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The published event schema itself: no key twice in one object (json.load keeps the last
silently, so a definition can vanish), valid against the meta-schema it declares, every local
$ref names a definition, and the value checks bite: a phase outside the list is refused in
each event that carries one."""
import json
import sys

import jsonschema

SCHEMA_PATH = sys.argv[1]


def refuse_duplicate_keys(pairs):
    keys = [key for key, _ in pairs]
    twice = sorted({key for key in keys if keys.count(key) > 1})
    assert not twice, f"{SCHEMA_PATH}: key named twice in one object: {', '.join(twice)}"
    return dict(pairs)


def local_refs(node):
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "$ref":
                yield value
            else:
                yield from local_refs(value)
    elif isinstance(node, list):
        for value in node:
            yield from local_refs(value)


with open(SCHEMA_PATH, encoding="utf-8") as f:
    schema = json.load(f, object_pairs_hook=refuse_duplicate_keys)

validator_class = jsonschema.validators.validator_for(schema)
assert validator_class is jsonschema.Draft202012Validator, f"unexpected draft {schema['$schema']}"
validator_class.check_schema(schema)

for ref in local_refs(schema):
    assert ref.startswith("#/$defs/"), f"non-local $ref {ref}"
    assert ref.removeprefix("#/$defs/") in schema["$defs"], f"$ref {ref} names no definition"

validator = validator_class(schema)
common = {"schema": 1, "time": 0.5, "device": "/dev/ttyACM0"}
phase_event = {**common, "event": "phase", "text": "", "file": "app.dl"}
progress_event = {**common, "event": "progress", "current": 50, "overall": 25,
                  "bytes_sent": 480, "file": "app.dl"}
CASES = [
    (phase_event, "sending", True),
    (phase_event, "reconnecting", True),
    (phase_event, None, True),
    (phase_event, "flying", False),
    (phase_event, 2, False),
    (phase_event, {}, False),
    (progress_event, "installing", True),
    (progress_event, "Sending", False),
    (progress_event, "", False),
]
for event, phase, expected in CASES:
    obj = {**event, "phase": phase}
    valid = validator.is_valid(obj)
    assert valid == expected, \
        f"{event['event']} with phase {phase!r}: {'accepted' if valid else 'refused'}"
print(f"{SCHEMA_PATH}: no duplicate keys, valid against its meta-schema, {len(CASES)} phase cases")
