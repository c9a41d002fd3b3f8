import os

from fastapi import FastAPI

app = FastAPI(title=os.environ.get("SERVICE_NAME", "service"))


@app.get("/health")
def health() -> dict[str, str]:
    return {"status": "ok"}
