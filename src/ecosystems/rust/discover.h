// Rust crates: Cargo.toml, with rust-toolchain(.toml) for the pin.
#pragma once

#include <string>
#include <vector>

#include "ecosystems/stacks/raw_project.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::rust {

/// The crate of each directory in `dirs` holding a Cargo.toml with a
/// `[package]` table and a binary target. A crate of a Tauri desktop shell
/// comes back `excluded`.
std::vector<stacks::RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& dirs);

}  // namespace tessan::ecosystems::rust
