// Reads "dialect TAB pattern TAB path" lines (fields escaped as \\, \t, \n)
// from stdin and prints each with a fourth field: "match", "nomatch" or
// "error:" followed by the library's message.
//   path      globset, `*`/`?` not crossing `/`, ASCII case folded
//   member    the same after removing leading "./" from the pattern
//   workspace glob::Pattern, case-insensitive, literal separator
use std::io::{self, BufRead, Write};

fn unescape(s: &str) -> String {
    let mut out = String::new();
    let mut it = s.chars();
    while let Some(c) = it.next() {
        if c == '\\' {
            match it.next() {
                Some('t') => out.push('\t'),
                Some('n') => out.push('\n'),
                Some(o) => out.push(o),
                None => out.push('\\'),
            }
        } else {
            out.push(c);
        }
    }
    out
}

fn escape(s: &str) -> String {
    s.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n")
}

fn path_dialect(pattern: &str, path: &str) -> String {
    match globset::GlobBuilder::new(pattern)
        .literal_separator(true)
        .case_insensitive(true)
        .build()
    {
        Err(e) => format!("error:{}", e.kind()),
        Ok(g) => {
            if g.compile_matcher().is_match(path) { "match".into() } else { "nomatch".into() }
        }
    }
}

fn workspace_dialect(pattern: &str, path: &str) -> String {
    match glob::Pattern::new(pattern) {
        Err(e) => format!("error:{}", e),
        Ok(p) => {
            let opts = glob::MatchOptions {
                case_sensitive: false,
                require_literal_separator: true,
                require_literal_leading_dot: false,
            };
            if p.matches_with(path, opts) { "match".into() } else { "nomatch".into() }
        }
    }
}

fn main() {
    let stdin = io::stdin();
    let stdout = io::stdout();
    let mut out = stdout.lock();
    for line in stdin.lock().lines() {
        let line = line.unwrap();
        if line.is_empty() {
            continue;
        }
        let f: Vec<&str> = line.splitn(3, '\t').collect();
        let (dialect, pattern, path) = (f[0], unescape(f[1]), unescape(f[2]));
        let verdict = match dialect {
            "path" => path_dialect(&pattern, &path),
            "member" => {
                let mut p: &str = &pattern;
                while p.starts_with("./") {
                    p = &p[2..];
                }
                match path_dialect(p, &path).as_str() {
                    s if s.starts_with("error:") => "nomatch".to_string(),
                    s => s.to_string(),
                }
            }
            "workspace" => workspace_dialect(&pattern, &path),
            other => panic!("unknown dialect {}", other),
        };
        writeln!(out, "{}\t{}\t{}\t{}", dialect, escape(&pattern), escape(&path), escape(&verdict)).unwrap();
    }
}
