/*
 * Maps each token kind to the text that diagnostics use for it: keywords and operators as their
 * quoted source spelling, and kinds with no fixed spelling as a plain description.
 */
#include "lib/pysyntax/token.h"

namespace tessan::pysyntax {

// Every enumerator has its own case and the switch has no default, so compilers can warn when a
// new kind is added without a case here.
std::string_view spelling(Tok t) {
  switch (t) {
    // Kinds with no fixed source text are described in words and left unquoted, so a message reads
    // as "expected name" and not as a quoted spelling.
    case Tok::EndMarker: return "end of file";
    case Tok::Newline: return "NEWLINE";
    case Tok::Indent: return "INDENT";
    case Tok::Dedent: return "DEDENT";
    case Tok::Name: return "name";
    case Tok::Number: return "number";
    case Tok::String: return "string";
    case Tok::FStringStart: return "f-string start";
    case Tok::FStringMiddle: return "f-string text";
    case Tok::FStringEnd: return "f-string end";
    // Keywords, like the operators and delimiters below, are wrapped in single quotes so that a
    // message such as "expected ':'" sets the literal text apart from the prose.
    case Tok::False: return "'False'";
    case Tok::None: return "'None'";
    case Tok::True: return "'True'";
    case Tok::And: return "'and'";
    case Tok::As: return "'as'";
    case Tok::Assert: return "'assert'";
    case Tok::Async: return "'async'";
    case Tok::Await: return "'await'";
    case Tok::Break: return "'break'";
    case Tok::Class: return "'class'";
    case Tok::Continue: return "'continue'";
    case Tok::Def: return "'def'";
    case Tok::Del: return "'del'";
    case Tok::Elif: return "'elif'";
    case Tok::Else: return "'else'";
    case Tok::Except: return "'except'";
    case Tok::Finally: return "'finally'";
    case Tok::For: return "'for'";
    case Tok::From: return "'from'";
    case Tok::Global: return "'global'";
    case Tok::If: return "'if'";
    case Tok::Import: return "'import'";
    case Tok::In: return "'in'";
    case Tok::Is: return "'is'";
    case Tok::Lambda: return "'lambda'";
    case Tok::Nonlocal: return "'nonlocal'";
    case Tok::Not: return "'not'";
    case Tok::Or: return "'or'";
    case Tok::Pass: return "'pass'";
    case Tok::Raise: return "'raise'";
    case Tok::Return: return "'return'";
    case Tok::Try: return "'try'";
    case Tok::While: return "'while'";
    case Tok::With: return "'with'";
    case Tok::Yield: return "'yield'";
    // Multi-character operators are spelled in full, e.g. DoubleStarEqual gives '**='.
    case Tok::LPar: return "'('";
    case Tok::RPar: return "')'";
    case Tok::LSqb: return "'['";
    case Tok::RSqb: return "']'";
    case Tok::LBrace: return "'{'";
    case Tok::RBrace: return "'}'";
    case Tok::Colon: return "':'";
    case Tok::Comma: return "','";
    case Tok::Semi: return "';'";
    case Tok::Dot: return "'.'";
    case Tok::Ellipsis: return "'...'";
    case Tok::Plus: return "'+'";
    case Tok::Minus: return "'-'";
    case Tok::Star: return "'*'";
    case Tok::Slash: return "'/'";
    case Tok::VBar: return "'|'";
    case Tok::Amper: return "'&'";
    case Tok::Less: return "'<'";
    case Tok::Greater: return "'>'";
    case Tok::Equal: return "'='";
    case Tok::Percent: return "'%'";
    case Tok::EqEqual: return "'=='";
    case Tok::NotEqual: return "'!='";
    case Tok::LessEqual: return "'<='";
    case Tok::GreaterEqual: return "'>='";
    case Tok::Tilde: return "'~'";
    case Tok::Circumflex: return "'^'";
    case Tok::LeftShift: return "'<<'";
    case Tok::RightShift: return "'>>'";
    case Tok::DoubleStar: return "'**'";
    case Tok::DoubleSlash: return "'//'";
    case Tok::At: return "'@'";
    case Tok::RArrow: return "'->'";
    case Tok::ColonEqual: return "':='";
    case Tok::Exclamation: return "'!'";
    case Tok::PlusEqual: return "'+='";
    case Tok::MinusEqual: return "'-='";
    case Tok::StarEqual: return "'*='";
    case Tok::SlashEqual: return "'/='";
    case Tok::PercentEqual: return "'%='";
    case Tok::AmperEqual: return "'&='";
    case Tok::VBarEqual: return "'|='";
    case Tok::CircumflexEqual: return "'^='";
    case Tok::LeftShiftEqual: return "'<<='";
    case Tok::RightShiftEqual: return "'>>='";
    case Tok::DoubleStarEqual: return "'**='";
    case Tok::DoubleSlashEqual: return "'//='";
    case Tok::AtEqual: return "'@='";
    // Error marks bytes the tokenizer has already reported, so it gets a description instead of
    // source text.
    case Tok::Error: return "invalid token";
  }
  // Reached only for a Tok value outside the named enumerators, e.g. one cast from an arbitrary
  // uint8_t; it returns a generic word so the function still returns a value.
  return "token";
}

}  // namespace tessan::pysyntax
