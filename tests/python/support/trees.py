"""Small repositories written to disk for a test."""


def write_tree(root, files):
    """Writes each `relative path -> content` of `files` below `root`,
    creating directories; text is written as UTF-8, bytes as they are."""
    for rel, data in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data if isinstance(data, bytes) else data.encode())
