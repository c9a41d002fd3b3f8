// Reads one hex-encoded text per line on stdin and prints, per text, "ok" or
// "error<TAB>" followed by the reader's description of the first error.
use std::io::{self, BufRead, Write};

fn unhex(line: &str) -> Vec<u8> {
    (0..line.len())
        .step_by(2)
        .map(|i| u8::from_str_radix(&line[i..i + 2], 16).expect("hex"))
        .collect()
}

fn main() {
    let stdin = io::stdin();
    let stdout = io::stdout();
    let mut out = stdout.lock();
    for line in stdin.lock().lines() {
        let bytes = unhex(line.expect("line").trim());
        match serde_json::from_slice::<serde_json::Value>(&bytes) {
            Ok(_) => writeln!(out, "ok").unwrap(),
            Err(e) => writeln!(out, "error\t{}", e).unwrap(),
        }
    }
}
