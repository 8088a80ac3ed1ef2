"""Checks profile documents against the profile schema with python3-jsonschema (Debian's),
an implementation of JSON Schema independent of the one mst uses.

    check_profile_schema.py SCHEMA [--invalid] DOCUMENT...

Exit 0 when every document is valid (with --invalid: when every one is refused), 1 otherwise
(each document at fault is named on standard output), 3 when jsonschema is missing.
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    print("python3-jsonschema is missing: scripts/setup.sh installs it")
    sys.exit(3)


def main(argv):
    schema_path = argv[1]
    expect_invalid = "--invalid" in argv[2:]
    documents = [a for a in argv[2:] if a != "--invalid"]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft7Validator.check_schema(schema)
    validator = jsonschema.Draft7Validator(schema)
    faults = 0
    for path in documents:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        try:
            errors = list(validator.iter_errors(json.loads(text)))
        except ValueError:
            errors = ["not JSON"]
        if expect_invalid and not errors:
            print(f"{path}: accepted, but mst refuses it")
            faults += 1
        elif not expect_invalid and errors:
            print(f"{path}: {errors[0]}")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
