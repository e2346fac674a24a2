#include "cli/Html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "cli/Escape.h"
#include "scan/Treemap.h"

namespace pelmora::census {

namespace {

// The treemap's drawing area, in the SVG's own units; the page scales it to its width.
constexpr double kMapWidth = 1000, kMapHeight = 560;

// A text from the mail client's files inside HTML: control characters shown as \xHH, then the
// five characters that HTML gives a meaning escaped.
std::string Html(std::string_view raw) {
  std::string out;
  for (const char c : Printable(raw)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string Coordinate(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

std::string Count(const std::optional<std::uint64_t>& n) {
  return n ? std::to_string(*n) : std::string();
}

std::string SignedCount(const std::optional<std::int64_t>& n) {
  if (!n) return {};
  return *n > 0 ? "+" + std::to_string(*n) : std::to_string(*n);
}

// The last step of a Folder.lst line, which names the folder a person knows.
std::string_view FolderName(std::string_view line) {
  while (!line.empty() && (line.back() == '\\' || line.back() == '/')) line.remove_suffix(1);
  const std::size_t slash = line.find_last_of("\\/");
  return slash == std::string_view::npos ? line : line.substr(slash + 1);
}

// A fill for an account without comparison: hues spread round the circle, pale enough for black
// text.
std::string AccountColour(std::size_t account) {
  const unsigned hue = static_cast<unsigned>((account * 137) % 360);
  return "hsl(" + std::to_string(hue) + " 55% 78%)";
}

// A fill for a change in size: grey for none, orange to red for growth, blue for shrinking; the
// stronger the larger the change against what there was.
std::string GrowthColour(const MailBox& box) {
  if (box.since == MailBox::Since::kNew) return "hsl(275 55% 72%)";
  if (!box.change.size || !box.size) return "hsl(0 0% 85%)";
  const double change = static_cast<double>(*box.change.size);
  if (change == 0) return "hsl(0 0% 85%)";
  const double before = static_cast<double>(*box.size) - change;
  const double share = before > 0 ? std::min(1.0, std::fabs(change) / before) : 1.0;
  const int lightness = 85 - static_cast<int>(std::lround(35 * std::sqrt(share)));
  return change > 0 ? "hsl(20 85% " + std::to_string(lightness) + "%)"
                    : "hsl(210 70% " + std::to_string(lightness) + "%)";
}

const char* SinceText(MailBox::Since since) {
  switch (since) {
    case MailBox::Since::kNew:
      return "new";
    case MailBox::Since::kGone:
      return "gone";
    case MailBox::Since::kKept:
      break;
  }
  return "";
}

struct Account {
  std::string name;
  std::uint64_t bytes = 0;
  std::vector<std::size_t> boxes;  // indexes into the report's mailboxes
};

void WriteTreemap(const Report& report, bool compared, std::string& out) {
  // Accounts in the order they first appear; the layout orders them by size itself.
  std::vector<Account> accounts;
  std::map<std::string, std::size_t> byName;
  for (std::size_t i = 0; i < report.mailBoxes.size(); ++i) {
    const MailBox& box = report.mailBoxes[i];
    if (box.since == MailBox::Since::kGone) continue;
    auto [it, added] = byName.try_emplace(box.account, accounts.size());
    if (added) accounts.push_back({box.account, 0, {}});
    Account& account = accounts[it->second];
    account.bytes += box.size.value_or(0);
    account.boxes.push_back(i);
  }
  std::vector<double> weights;
  weights.reserve(accounts.size());
  for (const Account& account : accounts) weights.push_back(static_cast<double>(account.bytes));
  const std::vector<Rect> places = Squarify(weights, {0, 0, kMapWidth, kMapHeight});
  out += "<svg id=\"treemap\" viewBox=\"0 0 " + Coordinate(kMapWidth) + " " +
         Coordinate(kMapHeight) +
         "\" role=\"img\" aria-label=\"Treemap: each mailbox a rectangle whose area is its "
         "size, grouped by account\">\n";
  for (std::size_t a = 0; a < accounts.size(); ++a) {
    const Account& account = accounts[a];
    const Rect& place = places[a];
    out += "<g class=\"account\" data-account=\"" + Html(account.name) + "\">";
    std::vector<double> sizes;
    sizes.reserve(account.boxes.size());
    for (const std::size_t i : account.boxes)
      sizes.push_back(static_cast<double>(report.mailBoxes[i].size.value_or(0)));
    const std::vector<Rect> rects = Squarify(sizes, place);
    for (std::size_t k = 0; k < rects.size(); ++k) {
      const std::size_t i = account.boxes[k];
      const MailBox& box = report.mailBoxes[i];
      const Rect& r = rects[k];
      const std::string folder = Html(box.folder.value_or(""));
      const std::string human = box.size ? HumanSize(*box.size) : std::string("?");
      std::string tip = folder + " \xE2\x80\x94 " + Html(box.account) + "\n" + Count(box.folders) +
                        " folders, " + Count(box.files) + " files, " + human + " (" +
                        Count(box.size) + " bytes)";
      if (compared) {
        tip += "\nchange: " + SignedCount(box.change.folders) + " folders, " +
               SignedCount(box.change.files) + " files, " +
               (box.change.size ? HumanChange(*box.change.size) : std::string("?")) + " (" +
               SignedCount(box.change.size) + " bytes)";
        if (box.since == MailBox::Since::kNew) tip += ", new";
      }
      out += "<rect class=\"box\" data-row=\"" + std::to_string(i) + "\" data-bytes=\"" +
             std::to_string(box.size.value_or(0)) + "\" x=\"" + Coordinate(r.x) + "\" y=\"" +
             Coordinate(r.y) + "\" width=\"" + Coordinate(r.width) + "\" height=\"" +
             Coordinate(r.height) + "\" fill=\"" +
             (compared ? GrowthColour(box) : AccountColour(a)) + "\"><title>" + tip +
             "</title></rect>";
      // A label only where it can be read; the nested SVG clips it to its rectangle.
      if (r.width >= 70 && r.height >= 34) {
        out += "<svg class=\"label\" x=\"" + Coordinate(r.x) + "\" y=\"" + Coordinate(r.y) +
               "\" width=\"" + Coordinate(r.width) + "\" height=\"" + Coordinate(r.height) +
               "\"><text x=\"4\" y=\"14\">" + Html(FolderName(box.folder.value_or(""))) +
               "</text><text x=\"4\" y=\"28\">" + Html(box.account) + " \xC2\xB7 " + human +
               "</text></svg>";
      }
    }
    out += "<rect class=\"account-edge\" x=\"" + Coordinate(place.x) + "\" y=\"" +
           Coordinate(place.y) + "\" width=\"" + Coordinate(place.width) + "\" height=\"" +
           Coordinate(place.height) + "\"/></g>\n";
  }
  out += "</svg>\n";
}

void WriteTable(const Report& report, bool compared, std::string& out) {
  std::int64_t largest = 0;
  for (const MailBox& box : report.mailBoxes) {
    if (box.change.size)
      largest = std::max(largest, *box.change.size < 0 ? -*box.change.size : *box.change.size);
  }
  const char* const kHeads[] = {"Account", "Folder", "Folders", "Files", "Size"};
  const char* const kChangeHeads[] = {"Folders +/-", "Files +/-", "Size +/-", "Growth", "Since"};
  out += "<div class=\"table-wrap\"><table id=\"mailboxes\"><thead><tr>";
  int column = 0;
  const auto head = [&](const char* name, bool number) {
    out += std::string("<th scope=\"col\" aria-sort=\"none\"") + (number ? " class=\"n\"" : "") +
           "><button type=\"button\" data-column=\"" + std::to_string(column++) + "\"" +
           (number ? " data-number=\"1\"" : "") + ">" + name + "</button></th>";
  };
  for (int i = 0; i < 5; ++i) head(kHeads[i], i >= 2);
  if (compared) {
    for (int i = 0; i < 5; ++i) head(kChangeHeads[i], i < 4);
  }
  out += "</tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < report.mailBoxes.size(); ++i) {
    const MailBox& box = report.mailBoxes[i];
    const auto number = [&out](const std::string& value, const std::string& shown) {
      out += "<td class=\"n\" data-v=\"" + value + "\">" + shown + "</td>";
    };
    out += "<tr data-row=\"" + std::to_string(i) + "\" data-account=\"" + Html(box.account) + "\"" +
           (box.since == MailBox::Since::kGone ? " class=\"gone\"" : "") + "><td>" +
           Html(box.account) + "</td><td>" + Html(box.folder.value_or("")) + "</td>";
    number(Count(box.folders), Count(box.folders));
    number(Count(box.files), Count(box.files));
    number(Count(box.size), box.size ? "<span title=\"" + Count(box.size) + " bytes\">" +
                                           HumanSize(*box.size) + "</span>"
                                     : std::string());
    if (compared) {
      number(SignedCount(box.change.folders), SignedCount(box.change.folders));
      number(SignedCount(box.change.files), SignedCount(box.change.files));
      number(SignedCount(box.change.size),
             box.change.size ? "<span title=\"" + SignedCount(box.change.size) + " bytes\">" +
                                   HumanChange(*box.change.size) + "</span>"
                             : std::string());
      const double share = box.change.size && largest > 0
                               ? 100.0 *
                                     static_cast<double>(*box.change.size < 0 ? -*box.change.size
                                                                              : *box.change.size) /
                                     static_cast<double>(largest)
                               : 0;
      const bool shrank = box.change.size && *box.change.size < 0;
      out += "<td class=\"bar\" data-v=\"" + SignedCount(box.change.size) +
             "\" aria-hidden=\"true\"><span class=\"" + (shrank ? "shrink" : "grow") +
             "\" style=\"width:" + Coordinate(std::round(share * 10) / 10) + "%\"></span></td>";
      out += std::string("<td>") + SinceText(box.since) + "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n";
}

constexpr const char* kStyle = R"(
:root{color-scheme:light;--edge:#333;--muted:#555}
body{margin:0 auto;max-width:75rem;padding:1rem;color:#111;background:#fff;line-height:1.4;
font-family:"Yu Gothic UI","Yu Gothic","Meiryo UI","Meiryo","MS PGothic","Hiragino Sans",
"Hiragino Kaku Gothic ProN","Noto Sans CJK JP","Noto Sans JP","IPAPGothic","IPAGothic",
"VL PGothic","TakaoPGothic",system-ui,sans-serif}
h1{font-size:1.5rem;margin:0 0 .5rem}
h2{font-size:1.2rem;margin:1.5rem 0 .5rem}
dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:.2rem 1rem;margin:0}
dl.facts dt{color:var(--muted)}
dl.facts dd{margin:0;overflow-wrap:anywhere}
#treemap{display:block;width:100%;height:auto;border:1px solid var(--edge);background:#eee}
#treemap rect.box{stroke:#fff;stroke-width:.5}
#treemap rect.box.picked{stroke:#000;stroke-width:2}
#treemap rect.account-edge{fill:none;stroke:var(--edge);stroke-width:2;pointer-events:none}
#treemap text{font-size:11px;fill:#111;pointer-events:none}
.legend{color:var(--muted);font-size:.9rem;margin:.3rem 0}
.controls{display:flex;flex-wrap:wrap;gap:.5rem 1rem;align-items:center;margin:.5rem 0}
.table-wrap{overflow-x:auto}
table{border-collapse:collapse;width:100%;font-size:.95rem}
th,td{border-bottom:1px solid #ccc;padding:.2rem .5rem;text-align:left;vertical-align:top}
td{overflow-wrap:anywhere}
.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
th button{font:inherit;font-weight:bold;background:none;border:0;padding:0;cursor:pointer;color:inherit}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
button:focus-visible,select:focus-visible,input:focus-visible{outline:3px solid #05c;outline-offset:2px}
tr.gone{color:var(--muted);font-style:italic}
tr.picked{background:#ffd}
td.bar{min-width:6rem}
td.bar span{display:block;height:.8em;margin-top:.3em}
td.bar span.grow{background:hsl(20 85% 55%)}
td.bar span.shrink{background:hsl(210 70% 55%)}
@media print{
@page{size:A4;margin:12mm}
body{max-width:none;padding:0;font-size:9pt}
.controls{display:none}
#treemap{break-inside:avoid;max-height:120mm}
tr{break-inside:avoid}
thead{display:table-header-group}
th button::after{content:none!important}
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
}
)";

constexpr const char* kScript = R"(
(function(){
"use strict";
var table=document.getElementById("mailboxes");
var body=table.tBodies[0];
var rows=Array.prototype.slice.call(body.rows);
var heads=table.tHead.rows[0].cells;
var collator=new Intl.Collator("ja");
function cell(row,column){return row.cells[column];}
function key(row,column,number){
  var c=cell(row,column);
  if(number){var v=c.getAttribute("data-v");return v===""?null:Number(v);}
  return c.textContent;
}
function sortBy(column){
  var th=heads[column];
  var number=th.firstChild.hasAttribute("data-number");
  var was=th.getAttribute("aria-sort");
  var order=was==="none"?(number?"descending":"ascending"):(was==="ascending"?"descending":"ascending");
  for(var i=0;i<heads.length;i++)heads[i].setAttribute("aria-sort","none");
  th.setAttribute("aria-sort",order);
  var sign=order==="ascending"?1:-1;
  var keyed=rows.map(function(row,at){return {row:row,key:key(row,column,number),at:at};});
  keyed.sort(function(a,b){
    if(a.key===null||b.key===null){
      if(a.key===b.key)return a.at-b.at;
      return a.key===null?1:-1;
    }
    var d=number?a.key-b.key:collator.compare(a.key,b.key);
    return d!==0?sign*d:a.at-b.at;
  });
  var part=document.createDocumentFragment();
  keyed.forEach(function(k){part.appendChild(k.row);});
  body.appendChild(part);
}
for(var i=0;i<heads.length;i++){
  heads[i].firstChild.addEventListener("click",(function(c){return function(){sortBy(c);};})(i));
}
var pick=document.getElementById("account");
var text=document.getElementById("search");
function filter(){
  var account=pick.value,words=text.value.toLowerCase(),shown=0;
  rows.forEach(function(row){
    var show=(account===""||row.getAttribute("data-account")===account)&&
      (words===""||row.textContent.toLowerCase().indexOf(words)>=0);
    row.hidden=!show;
    if(show)shown++;
  });
  document.getElementById("shown").textContent=shown+" of "+rows.length+" shown";
}
pick.addEventListener("change",filter);
text.addEventListener("input",filter);
var map=document.getElementById("treemap");
var picked=[];
map.addEventListener("click",function(e){
  var t=e.target;
  if(!t.classList||!t.classList.contains("box"))return;
  picked.forEach(function(p){p.classList.remove("picked");});
  var row=body.querySelector('tr[data-row="'+t.getAttribute("data-row")+'"]');
  picked=[t];
  if(row){picked.push(row);row.hidden=false;row.scrollIntoView({block:"center"});}
  picked.forEach(function(p){p.classList.add("picked");});
});
filter();
})();
)";

}  // namespace

std::string HtmlPage(const Report& report, const std::string& time,
                     const std::string& comparedWith) {
  const bool compared = report.compared && !comparedWith.empty();
  std::uint64_t folders = 0, files = 0, bytes = 0;
  std::int64_t change = 0;
  std::size_t present = 0;
  std::vector<std::string> accounts;
  for (const MailBox& box : report.mailBoxes) {
    change += box.change.size.value_or(0);
    if (box.since == MailBox::Since::kGone) continue;
    ++present;
    folders += box.folders.value_or(0);
    files += box.files.value_or(0);
    bytes += box.size.value_or(0);
    accounts.push_back(box.account);
  }
  std::sort(accounts.begin(), accounts.end());
  accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());

  std::string out;
  out.reserve(1024 + report.mailBoxes.size() * 900);
  out +=
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      // Nothing from elsewhere: no request leaves the page.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
      "<meta name=\"generator\" content=\"pelmora-census\">\n<title>Mailbox census \xE2\x80\x94 " +
      Html(report.dataDir) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<main>\n";
  out += "<h1>Mailbox census</h1>\n<dl class=\"facts\">\n<dt>Data folder</dt><dd>" +
         Html(report.dataDir) + "</dd>\n<dt>Taken</dt><dd><time datetime=\"" + time + "\">" + time +
         "</time> (UTC)</dd>\n";
  if (compared) {
    out += "<dt>Compared with</dt><dd><time datetime=\"" + Html(comparedWith) + "\">" +
           Html(comparedWith) + "</time> (UTC)</dd>\n";
  }
  out += "<dt>Mailboxes</dt><dd>" + std::to_string(present) + " in " +
         std::to_string(accounts.size()) + " accounts</dd>\n<dt>Folders</dt><dd>" +
         std::to_string(folders) + "</dd>\n<dt>Files</dt><dd>" + std::to_string(files) +
         "</dd>\n<dt>Size</dt><dd>" + HumanSize(bytes) + " (" + std::to_string(bytes) +
         " bytes)</dd>\n";
  if (compared) {
    out += "<dt>Change in size</dt><dd>" + HumanChange(change) + " (" +
           SignedCount(std::optional<std::int64_t>(change)) + " bytes)</dd>\n";
  }
  out += "</dl>\n<h2 id=\"map-title\">Where the space goes</h2>\n";
  WriteTreemap(report, compared, out);
  out += compared ? "<p class=\"legend\">Each rectangle is a mailbox, its area its size, grouped "
                    "by account (dark edges). Colour: orange to red grew, blue shrank, grey "
                    "unchanged, purple new.</p>\n"
                  : "<p class=\"legend\">Each rectangle is a mailbox, its area its size, grouped "
                    "by account (dark edges; one colour an account).</p>\n";
  out +=
      "<h2>Mailboxes</h2>\n<div class=\"controls\"><label for=\"account\">Account</label>"
      "<select id=\"account\"><option value=\"\">all accounts</option>";
  for (const std::string& account : accounts) {
    out += "<option value=\"" + Html(account) + "\">" +
           (account.empty() ? std::string("(none)") : Html(account)) + "</option>";
  }
  out +=
      "</select><label for=\"search\">Filter</label><input id=\"search\" type=\"search\">"
      "<span id=\"shown\" aria-live=\"polite\"></span></div>\n";
  WriteTable(report, compared, out);
  out += "</main>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace pelmora::census
