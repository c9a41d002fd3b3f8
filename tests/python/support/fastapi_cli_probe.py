"""Run by test_fastapi_cli_oracle.py with an interpreter that has
`fastapi-cli` installed, in the directory to inspect: prints, as one JSON
line, what the launcher's default discovery imports (it imports the
project's code, so it is only ever run on the test fixtures)."""

import json
import os

from fastapi_cli.discover import get_import_data

try:
    found = get_import_data()
    root = os.path.relpath(str(found.module_data.extra_sys_path), os.getcwd())
    print(json.dumps({"as_string": f"{found.module_data.module_import_str}:{found.app_name}", "import_root": root}))
except BaseException as error:  # the launcher reports failures by raising
    print(json.dumps({"error": f"{type(error).__name__}: {error}"}))
