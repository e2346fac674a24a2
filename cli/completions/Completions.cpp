// The shell completions of both programs, made from the one options table at build time, so that
// they cannot drift from what the parser takes.
// Usage: pelmora-completions bash|zsh|fish pelmora|pelmora-census [FILE]   (default: stdout)
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/Options.h"

namespace {

using pelmora::cmdline::Described;
using pelmora::cmdline::OptionInfo;
using pelmora::cmdline::Program;
using pelmora::cmdline::TakesFolderOperand;

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Text between single quotes in any of the three shells.
std::string Quoted(std::string_view text) {
  // A quote in the text closes the string, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A value without a list of choices is completed with folders.
bool TakesFolder(const OptionInfo& option) {
  return !option.value.empty() && option.choices.empty();
}

std::string Bash(Program program, const std::string& name) {
  std::string function = "_" + name;
  // The dash becomes an underscore in the function's name: pelmora-census gives _pelmora_census.
  for (char& c : function) c = c == '-' ? '_' : c;
  std::vector<std::string> words, folders, keyed;
  std::string choices;
  for (const OptionInfo& o : Described(program)) {
    // An option with choices is offered with its "=", as --sort=, any other as the bare name.
    words.push_back(o.name + (o.value.empty() ? "" : o.choices.empty() ? "" : "="));
    if (o.letter) words.push_back(std::string("-") + o.letter);
    if (TakesFolder(o)) folders.push_back(o.name);
    // One arm of the script's case on $option, which lists the values to offer: --sort)
    // values='size files ...' ;;
    if (!o.choices.empty())
      choices += "    " + o.name + ") values=" + Quoted(Joined(o.choices)) + " ;;\n";
  }
  std::string script = "# bash completion for " + name +
                       ", made from its options table (cli/completions/Completions.cpp)\n";
  script += function + "() {\n";
  // The script first works out which option the cursor's word belongs to and what part of its
  // value is typed. "glued" is set only when name and value are one word: the replies then replace
  // that whole word, so each must carry the "--sort=" in front.
  script += R"(  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local option='' value='' glued=''
  # "--sort=KEY" arrives as one word, or as three where COMP_WORDBREAKS holds "=".
  if [[ $cur == --*=* ]]; then
    option=${cur%%=*} value=${cur#*=} glued=$option=
  elif [[ $cur == = && $prev == --* ]]; then
    option=$prev
  elif [[ $prev == = && $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD-2]} == --* ]]; then
    option=${COMP_WORDS[COMP_CWORD-2]} value=$cur
  elif [[ $prev == --* ]]; then
    option=$prev value=$cur
  fi
  local values=''
  case $option in
)";
  script += choices;
  // All folder options share one arm, such as --prefix|--data-dir). A program may have none, and
  // an arm without a pattern would be a syntax error in the script.
  if (!folders.empty()) {
    script += "    ";
    for (std::size_t i = 0; i < folders.size(); ++i) script += (i ? "|" : "") + folders[i];
    // The "/" is a marker that the script tests for below, not a value to offer.
    script += ") values=/ ;;\n";
  }
  script += R"(  esac
  local IFS=$'\n'
  if [[ $values == / ]]; then
    # Folder names may hold blanks: one a line, quoted by bash as file names.
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$value"))
    [[ -n $glued ]] && COMPREPLY=("${COMPREPLY[@]/#/$glued}")
    return
  elif [[ -n $values ]]; then
    IFS=' '
    COMPREPLY=($(compgen -P "$glued" -W "$values" -- "$value"))
    return
  fi
  [[ $cur == = ]] && cur=''
)";
  script += "  if [[ $cur == -* ]]; then\n    IFS=' '\n    COMPREPLY=($(compgen -W " +
            Quoted(Joined(words)) + " -- \"$cur\"))\n";
  // After a first reply that ends in "=", bash is told to add no blank, so that the value can
  // follow at once.
  script += "    [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null\n";
  // The "else" belongs to the "if" that the script opened for words beginning with "-"; the "fi"
  // below closes it with or without this branch.
  if (TakesFolderOperand(program)) {
    script +=
        "  else\n    compopt -o filenames 2>/dev/null\n"
        "    COMPREPLY=($(compgen -d -- \"$cur\"))\n";
  }
  script += "  fi\n}\ncomplete -F " + function + " " + name + "\n";
  return script;
}

// A description inside zsh's brackets, in single quotes.
std::string ZshDescription(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // An unescaped ] would end the description early. The backslashes reach _arguments as they
    // are, because Quoted puts the text in single quotes.
    if (c == ']' || c == '[' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Zsh(Program program, const std::string& name) {
  const std::vector<OptionInfo> options = Described(program);
  std::string script = "#compdef " + name + "\n# zsh completion for " + name +
                       ", made from its options table (cli/completions/Completions.cpp)\n";
  // -s allows bundled letters (-cq) and -S offers no options after "--", as the programs' own
  // parser takes them.
  script += "_arguments -s -S \\\n";
  for (const OptionInfo& o : options) {
    std::string excluded;
    if (o.name == "--help" || o.name == "--version") {
      // Excludes every other option ("-") and the operands ("*"), since nothing else matters
      // beside these two.
      excluded = "- *";
    } else {
      for (const OptionInfo& other : options) {
        // An option's list holds itself, so that it is not offered twice, and the others of its
        // group: --quiet gets "--quiet -q --verbose -v". Group 0 means no group, so two options
        // with 0 do not exclude each other.
        if (&other != &o && !(o.group != 0 && other.group == o.group)) continue;
        excluded += (excluded.empty() ? "" : " ") + other.name;
        if (other.letter) excluded += std::string(" -") + other.letter;
      }
    }
    // NAME=[description]:what:action takes the value glued by "=" or as the next word.
    std::string value;
    // Gives ":folder:_files -/" for a folder or ":key:(size files ...)" for a list of choices; an
    // option without a value adds nothing.
    if (!o.value.empty()) {
      value = ":" + std::string(o.choices.empty() ? "folder" : "key") + ":" +
              (o.choices.empty() ? std::string("_files -/") : "(" + Joined(o.choices) + ")");
    }
    const std::string description =
        std::string(o.value.empty() ? "" : "=") + "[" + ZshDescription(o.help) + "]" + value;
    std::string spec = "(" + excluded + ")";
    // The braces stand outside the quotes so that zsh expands them: '(...)'{-q,--quiet}'[...]'
    // becomes two specs with the same exclusions and description.
    if (o.letter) {
      script += "  " + Quoted(spec) + "{-" + std::string(1, o.letter) + "," + o.name + "}" +
                Quoted(description) + " \\\n";
    } else {
      script += "  " + Quoted(spec + o.name + description) + " \\\n";
    }
  }
  if (TakesFolderOperand(program)) script += "  '1:data folder:_files -/' \\\n";
  // Each line ends in a blank, a backslash and a line end, three characters. Left on the last
  // line, the backslash would join whatever follows to the _arguments command.
  script.erase(script.size() - 3);  // the last continuation
  return script + "\n";
}

std::string Fish(Program program, const std::string& name) {
  const std::vector<OptionInfo> options = Described(program);
  std::string script = "# fish completion for " + name +
                       ", made from its options table (cli/completions/Completions.cpp)\n";
  // -f turns off fish's own file names for the whole command, so folders appear only where a line
  // below asks for them.
  script += "complete -c " + name + " -f\n";
  for (const OptionInfo& o : options) {
    std::string line = "complete -c " + name;
    // Not offered once an option it excludes is on the line.
    std::string seen;
    for (const OptionInfo& other : options) {
      // Unlike in zsh's list, the option itself is left out: the condition names only the others
      // of its group. --quiet gets "not __fish_seen_argument -l verbose -s v".
      if (&other == &o || o.group == 0 || other.group != o.group) continue;
      // fish takes a long name without its dashes, hence substr(2).
      seen += " -l " + other.name.substr(2);
      if (other.letter) seen += std::string(" -s ") + other.letter;
    }
    if (!seen.empty()) line += " -n " + Quoted("not __fish_seen_argument" + seen);
    if (o.letter) line += std::string(" -s ") + o.letter;
    line += " -l " + o.name.substr(2);
    if (!o.choices.empty()) line += " -x -a " + Quoted(Joined(o.choices));
    // Quoted, so that fish runs the command at each completion and not once when the script is
    // loaded.
    if (TakesFolder(o)) line += " -x -a " + Quoted("(__fish_complete_directories)");
    script += line + " -d " + Quoted(o.help) + "\n";
  }
  if (TakesFolderOperand(program)) {
    // Offers folders for the operand unless the word being typed begins with "-", which asks for
    // an option.
    script += "complete -c " + name + " -n " +
              Quoted("not string match -q -- '-*' (commandline -ct)") + " -a " +
              Quoted("(__fish_complete_directories (commandline -ct))") + "\n";
  }
  return script;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Exits with 2 for arguments that do not fit and with 1 for output that could not be written, so
  // a build step can stop on either.
  if (args.size() < 2 || args.size() > 3 || (args[1] != "pelmora" && args[1] != "pelmora-census")) {
    std::cerr << "usage: pelmora-completions bash|zsh|fish pelmora|pelmora-census [FILE]\n";
    return 2;
  }
  const Program program = args[1] == "pelmora" ? Program::kWindow : Program::kCensus;
  std::string script;
  if (args[0] == "bash") {
    script = Bash(program, args[1]);
  } else if (args[0] == "zsh") {
    script = Zsh(program, args[1]);
  } else if (args[0] == "fish") {
    script = Fish(program, args[1]);
  } else {
    std::cerr << "pelmora-completions: no such shell " << args[0] << "\n";
    return 2;
  }
  if (args.size() == 2) {
    std::cout << script;
    // The flush brings out a write error while it can still change the exit status.
    return std::cout.flush() ? 0 : 1;
  }
  // Binary keeps the line ends as LF on Windows too; a CR would become part of the shell's
  // commands.
  std::ofstream file(args[2], std::ios::binary);
  file << script;
  // Closed before the test, because buffered text may fail to be written only now.
  file.close();
  if (!file) {
    std::cerr << "pelmora-completions: cannot write " << args[2] << "\n";
    return 1;
  }
  return 0;
}
