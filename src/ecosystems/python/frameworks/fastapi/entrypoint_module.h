// The static module reading of `modules/module_analysis.h`, for the FastAPI
// application class (`FastAPI`, with `APIRouter` as its router).
#pragma once

#include <string_view>

#include "ecosystems/python/modules/module_analysis.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

using modules::collect_conditional_names;
using modules::FromImport;
using modules::is_dotted_identifier;
using modules::is_python_identifier;
using modules::is_symbol_ref;
using modules::kMaxSyntaxErrors;
using modules::ModuleAnalysis;
using modules::ModuleSyntaxError;
using modules::NameSet;

/// The FastAPI application class as modules refer to it.
const modules::AppClass& fastapi_class();

/// Analyses a module's source text for FastAPI apps, factories and routers.
ModuleAnalysis analyze_module(std::string_view source);

}  // namespace tessan::ecosystems::python::frameworks::fastapi
