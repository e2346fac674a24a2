/*
 * Builds the census page as one string: HtmlPage writes the facts, the legend and an empty table,
 * AppendData adds the report as JSON, and a fixed script then draws the treemap and the rows from
 * that data. Squarify lays the rectangles out here, so the script only places them. The C++ and
 * the script agree by position and by id alone: the column order of a data row, the order of the
 * table's headings and the elements' ids must change on both sides together. The data folder
 * passes through Html, account and folder names through AppendJsonText, each for the place it
 * lands in.
 */
#include "cli/Html.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cli/Escape.h"
#include "cli/JsonText.h"
#include "scan/Treemap.h"

namespace pelmora::census {

namespace {

// The treemap's drawing area, in the SVG's own units; the page scales it to its width.
constexpr double kMapWidth = 1000, kMapHeight = 560;

// A text from the mail client's files inside HTML: control characters shown as \xHH, then the
// five characters that HTML gives a meaning escaped.
std::string Html(std::string_view raw) {
  // Each character is looked at once, so the ampersand of an entity just written is not escaped
  // again: a<b & c becomes a&lt;b &amp; c. Both kinds of quote are escaped because HtmlPage also
  // puts the result inside attribute values.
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

// For integers: 32 characters hold any 64-bit value (20 at most, sign included), so the error code
// of to_chars needs no check. to_chars ignores the locale, so no grouping marks can get into the
// JSON.
template <typename N>
void AppendNumber(N n, std::string& out) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, n).ptr;
  out.append(text, end);
}

// Chosen over the template above for an optional, being the more specialised. Writing null keeps
// an unknown count apart from 0: the script shows it as an empty cell and sorts it last.
template <typename N>
void AppendNumber(const std::optional<N>& n, std::string& out) {
  if (n) {
    AppendNumber(*n, out);
  } else {
    out += "null";
  }
}

// A coordinate to a thousandth of the map's unit (0 or more): finer than any screen shows, and
// fast to write.
void AppendCoordinate(double v, std::string& out) {
  // Rounds to whole thousandths before splitting, so that a carry reaches the whole part: 12.9996
  // becomes 13000 and is written 13.000. Anything below 0 is written as 0.
  const auto thousandths = static_cast<std::uint64_t>(std::llround(std::max(0.0, v) * 1000));
  AppendNumber(thousandths / 1000, out);
  const auto part = static_cast<unsigned>(thousandths % 1000);
  out += '.';
  // The three digits are written one by one to keep leading zeros: 7.05 has a part of 50 and must
  // end in .050, not .50.
  out += static_cast<char>('0' + part / 100);
  out += static_cast<char>('0' + part / 10 % 10);
  out += static_cast<char>('0' + part % 10);
}

// The codes are indexes into the script's SINCE_TEXT, and the script also compares them with 1 and
// 2 directly, so a new state needs a code here and a text there.
int SinceCode(MailBox::Since since) {
  switch (since) {
    case MailBox::Since::kNew:
      return 1;
    case MailBox::Since::kGone:
      return 2;
    case MailBox::Since::kKept:
      break;
  }
  return 0;
}

// What the layout needs of one account. Gone mailboxes are in neither bytes nor boxes, so an
// account whose mailboxes are all gone stays at 0 bytes with an empty list.
struct Account {
  std::uint64_t bytes = 0;
  std::vector<std::size_t> boxes;  // indexes into the report's mailboxes
  Rect place;
};

// The page's data: {"accounts":[[name, x, y, w, h]...], "rows":[[account, folder, folders,
// files, size, size as du -h, since (0 kept, 1 new, 2 gone), folders change, files change, size
// change, size change as du -h, x, y, w, h]...]}. The rectangles are the treemap's: accounts
// share out the map by their bytes, and each account's mailboxes its rectangle.
void AppendData(const Report& report, std::string& out) {
  // Views into the report's own strings, as are the keys of byName; the report must stay unchanged
  // until this function returns. names and accounts grow together and share their indexes.
  std::vector<std::string_view> names;
  std::vector<Account> accounts;
  std::vector<std::size_t> accountOf(report.mailBoxes.size(), 0);
  std::unordered_map<std::string_view, std::size_t> byName;
  byName.reserve(report.mailBoxes.size());
  for (std::size_t i = 0; i < report.mailBoxes.size(); ++i) {
    const MailBox& box = report.mailBoxes[i];
    // The next free index is offered and is taken only when the name is new, so accounts are
    // numbered by first appearance: mailboxes of b, a, b get 0, 1, 0.
    auto [it, added] = byName.try_emplace(box.account, accounts.size());
    if (added) {
      names.push_back(box.account);
      accounts.emplace_back();
    }
    accountOf[i] = it->second;
    // A gone mailbox still needs its account's number for its table row, hence the order here, but
    // it takes no share of the map.
    if (box.since == MailBox::Since::kGone) continue;
    // An unknown size weighs nothing, yet the mailbox stays in the list, so that boxes and the
    // sizes built from it below keep the same length and order.
    accounts[it->second].bytes += box.size.value_or(0);
    accounts[it->second].boxes.push_back(i);
  }
  std::vector<double> weights;
  weights.reserve(accounts.size());
  for (const Account& account : accounts) weights.push_back(static_cast<double>(account.bytes));
  const std::vector<Rect> places = Squarify(weights, {0, 0, kMapWidth, kMapHeight});
  // Stays none for a gone mailbox, which is how the row loop below knows to write no rectangle.
  std::vector<std::optional<Rect>> rects(report.mailBoxes.size());
  std::vector<double> sizes;
  for (std::size_t a = 0; a < accounts.size(); ++a) {
    sizes.clear();
    for (const std::size_t i : accounts[a].boxes)
      sizes.push_back(static_cast<double>(report.mailBoxes[i].size.value_or(0)));
    const std::vector<Rect> inside = Squarify(sizes, places[a]);
    // Matches by position: the k-th rectangle belongs to the k-th weight, and through boxes to the
    // mailbox's index in the report.
    for (std::size_t k = 0; k < inside.size(); ++k) rects[accounts[a].boxes[k]] = inside[k];
  }
  // Edges rounded, not sizes: neighbours then share an edge exactly and never overlap.
  const auto appendRect = [&out](const Rect& r) {
    // With x 1.0004 and width 1.0004, the edges round to 1.000 and 2.001 and the width is written
    // as 1.001. The neighbour starting at 2.0008 is written at 2.001 too. Rounding the width
    // itself would give 1.000 and leave a gap.
    const auto edge = [](double v) { return std::round(v * 1000) / 1000; };
    const double left = edge(r.x), top = edge(r.y);
    AppendCoordinate(left, out);
    out += ',';
    AppendCoordinate(top, out);
    out += ',';
    AppendCoordinate(edge(r.x + r.width) - left, out);
    out += ',';
    AppendCoordinate(edge(r.y + r.height) - top, out);
  };
  // A size as du -h prints it between the numbers; null for none.
  const auto appendHuman = [&out](const std::string& human) {
    // Writes the commas on both sides itself, so callers add none around it. The text goes in
    // without JSON escaping and so must hold no quote or backslash.
    if (human.empty()) {
      out += ",null,";
      return;
    }
    out += ",\"";
    out += human;
    out += "\",";
  };
  out += "{\"accounts\":[";
  for (std::size_t a = 0; a < accounts.size(); ++a) {
    out += a ? ",[" : "[";
    AppendJsonText(names[a], out, true);
    out += ',';
    appendRect(places[a]);
    out += ']';
  }
  // Rows keep the report's order, gone mailboxes included. The script uses a row's position as its
  // identity (data-row) and as the tie-breaker when sorting.
  out += "],\n\"rows\":[";
  for (std::size_t i = 0; i < report.mailBoxes.size(); ++i) {
    const MailBox& box = report.mailBoxes[i];
    out += i ? ",\n[" : "\n[";
    AppendNumber(accountOf[i], out);
    out += ',';
    // A mailbox without a folder gets an empty text rather than null, since the script calls
    // string functions on this column.
    AppendJsonText(box.folder.value_or(""), out, true);
    out += ',';
    AppendNumber(box.folders, out);
    out += ',';
    AppendNumber(box.files, out);
    out += ',';
    AppendNumber(box.size, out);
    appendHuman(box.size ? HumanSize(*box.size) : std::string());
    AppendNumber(SinceCode(box.since), out);
    out += ',';
    AppendNumber(box.change.folders, out);
    out += ',';
    AppendNumber(box.change.files, out);
    out += ',';
    AppendNumber(box.change.size, out);
    appendHuman(box.change.size ? HumanChange(*box.change.size) : std::string());
    // Four nulls keep the row at its full length. The script tests only the first of them before
    // it skips the drawing.
    if (rects[i]) {
      appendRect(*rects[i]);
    } else {
      out += "null,null,null,null";
    }
    out += ']';
  }
  out += "]}";
}

// The page's CSS, placed as it is in the style element. The classes box, account-edge, picked,
// gone, grow and shrink are set by the script. Edges and labels ignore the pointer so that a click
// on them reaches the mailbox's rectangle below. In print the controls are hidden, the table's
// head is set to repeat on each page, and colours are kept because they carry the growth.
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

// The page's script. A to X name the positions AppendData writes into a row, X being the first of
// the four rectangle numbers. Names are set through textContent and attributes, not as markup.
// Sorting puts unknown values last in both directions and breaks ties by the report's order; a
// number column starts descending, a text column ascending. Filtering only hides rows, so it
// survives a sort. The JS delimiter is needed because the script contains a closing parenthesis
// followed by a quote, which would end a plain raw string.
constexpr const char* kScript = R"JS(
(function(){
"use strict";
var data=JSON.parse(document.getElementById("census-data").textContent);
var compared=document.body.getAttribute("data-compared")==="1";
var SVG="http://www.w3.org/2000/svg";
// A name as the census prints it for people: control characters as \xHH.
function shown(text){
  return text.replace(/[\u0000-\u001f\u007f-\u009f]/g,function(c){
    var h=c.charCodeAt(0).toString(16);return "\\x"+(h.length<2?"0"+h:h);});
}
function signed(n){return n===null?"":(n>0?"+"+n:String(n));}
function count(n){return n===null?"":String(n);}
var A=0,FOLDER=1,FOLDERS=2,FILES=3,SIZE=4,HUMAN=5,SINCE=6,DFOLDERS=7,DFILES=8,DSIZE=9,DHUMAN=10,X=11;
var SINCE_TEXT=["","new","gone"];
function accountColour(a){return "hsl("+((a*137)%360)+" 55% 78%)";}
function growthColour(r){
  if(r[SINCE]===1)return "hsl(275 55% 72%)";
  if(r[DSIZE]===null||r[SIZE]===null||r[DSIZE]===0)return "hsl(0 0% 85%)";
  var before=r[SIZE]-r[DSIZE];
  var share=before>0?Math.min(1,Math.abs(r[DSIZE])/before):1;
  var light=85-Math.round(35*Math.sqrt(share));
  return r[DSIZE]>0?"hsl(20 85% "+light+"%)":"hsl(210 70% "+light+"%)";
}
function element(name,attributes,parent){
  var e=document.createElementNS(SVG,name);
  for(var k in attributes)e.setAttribute(k,attributes[k]);
  if(parent)parent.appendChild(e);
  return e;
}
var names=data.accounts.map(function(a){return shown(a[0]);});
// The treemap: a group an account, a rectangle a mailbox, the account's edge on top.
var map=document.getElementById("treemap");
var groups=data.accounts.map(function(a,i){
  var g=element("g",{"class":"account","data-account":names[i]},map);
  return g;
});
data.rows.forEach(function(r,i){
  if(r[X]===null)return;
  var g=groups[r[A]],x=r[X],y=r[X+1],w=r[X+2],h=r[X+3];
  var rect=element("rect",{"class":"box","data-row":i,"data-bytes":r[SIZE]===null?0:r[SIZE],
    x:x,y:y,width:w,height:h,fill:compared?growthColour(r):accountColour(r[A])},g);
  var tip=shown(r[FOLDER])+" \u2014 "+names[r[A]]+"\n"+count(r[FOLDERS])+" folders, "+
    count(r[FILES])+" files, "+(r[HUMAN]||"?")+" ("+count(r[SIZE])+" bytes)";
  if(compared){
    tip+="\nchange: "+signed(r[DFOLDERS])+" folders, "+signed(r[DFILES])+" files, "+
      (r[DHUMAN]||"?")+" ("+signed(r[DSIZE])+" bytes)"+(r[SINCE]===1?", new":"");
  }
  element("title",{},rect).textContent=tip;
  // A label only where it can be read; the nested SVG clips it to its rectangle.
  if(w>=70&&h>=34){
    var label=element("svg",{"class":"label",x:x,y:y,width:w,height:h},g);
    var leaf=shown(r[FOLDER]).replace(/[\\\/]+$/,"").split(/[\\\/]/).pop();
    element("text",{x:4,y:14},label).textContent=leaf;
    element("text",{x:4,y:28},label).textContent=names[r[A]]+" \u00b7 "+(r[HUMAN]||"?");
  }
});
data.accounts.forEach(function(a,i){
  element("rect",{"class":"account-edge",x:a[1],y:a[2],width:a[3],height:a[4]},groups[i]);
});
// The table.
var table=document.getElementById("mailboxes");
var body=table.tBodies[0];
var largest=0;
data.rows.forEach(function(r){if(r[DSIZE]!==null)largest=Math.max(largest,Math.abs(r[DSIZE]));});
function td(row,text,value,title){
  var c=row.insertCell(-1);
  if(value!==undefined){c.className="n";c.setAttribute("data-v",value);}
  if(title){var s=document.createElement("span");s.title=title;s.textContent=text;c.appendChild(s);}
  else c.textContent=text;
  return c;
}
var part=document.createDocumentFragment();
var rows=data.rows.map(function(r,i){
  var row=document.createElement("tr");
  row.setAttribute("data-row",i);
  row.setAttribute("data-account",String(r[A]));
  if(r[SINCE]===2)row.className="gone";
  td(row,names[r[A]]);
  td(row,shown(r[FOLDER]));
  td(row,count(r[FOLDERS]),count(r[FOLDERS]));
  td(row,count(r[FILES]),count(r[FILES]));
  td(row,r[HUMAN]||"",count(r[SIZE]),r[SIZE]===null?"":r[SIZE]+" bytes");
  if(compared){
    td(row,signed(r[DFOLDERS]),signed(r[DFOLDERS]));
    td(row,signed(r[DFILES]),signed(r[DFILES]));
    td(row,r[DHUMAN]||"",signed(r[DSIZE]),r[DSIZE]===null?"":signed(r[DSIZE])+" bytes");
    var bar=td(row,"",signed(r[DSIZE]));
    bar.className="bar";
    bar.setAttribute("aria-hidden","true");
    var span=document.createElement("span");
    span.className=r[DSIZE]!==null&&r[DSIZE]<0?"shrink":"grow";
    var share=r[DSIZE]!==null&&largest>0?100*Math.abs(r[DSIZE])/largest:0;
    span.style.width=(Math.round(share*10)/10)+"%";
    bar.appendChild(span);
    td(row,SINCE_TEXT[r[SINCE]]);
  }
  part.appendChild(row);
  return row;
});
body.appendChild(part);
var heads=table.tHead.rows[0].cells;
var collator=new Intl.Collator("ja");
function key(row,column,number){
  var c=row.cells[column];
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
  var sorted=document.createDocumentFragment();
  keyed.forEach(function(k){sorted.appendChild(k.row);});
  body.appendChild(sorted);
}
for(var i=0;i<heads.length;i++){
  heads[i].firstChild.addEventListener("click",(function(c){return function(){sortBy(c);};})(i));
}
var pick=document.getElementById("account");
names.map(function(name,i){return i;}).sort(function(a,b){
  return collator.compare(names[a],names[b]);
}).forEach(function(i){
  var o=document.createElement("option");
  o.value=String(i);o.textContent=names[i]===""?"(none)":names[i];
  pick.appendChild(o);
});
var text=document.getElementById("search");
function filter(){
  var account=pick.value,words=text.value.toLowerCase(),count=0;
  rows.forEach(function(row){
    var show=(account===""||row.getAttribute("data-account")===account)&&
      (words===""||row.textContent.toLowerCase().indexOf(words)>=0);
    row.hidden=!show;
    if(show)count++;
  });
  document.getElementById("shown").textContent=count+" of "+rows.length+" shown";
}
pick.addEventListener("change",filter);
text.addEventListener("input",filter);
var picked=[];
map.addEventListener("click",function(e){
  var t=e.target;
  if(!t.classList||!t.classList.contains("box"))return;
  picked.forEach(function(p){p.classList.remove("picked");});
  var row=rows[+t.getAttribute("data-row")];
  picked=[t];
  if(row){picked.push(row);row.hidden=false;row.scrollIntoView({block:"center"});}
  picked.forEach(function(p){p.classList.add("picked");});
});
filter();
})();
)JS";

}  // namespace

std::string HtmlPage(const Report& report, const std::string& time,
                     const std::string& comparedWith) {
  // Both are required, so that the page never shows changes without the time they are counted
  // from. The data rows carry the change fields either way; this flag decides whether they are
  // shown.
  const bool compared = report.compared && !comparedWith.empty();
  std::uint64_t folders = 0, files = 0, bytes = 0;
  std::int64_t change = 0;
  std::size_t present = 0;
  std::vector<std::string_view> accounts;
  for (const MailBox& box : report.mailBoxes) {
    // Added before gone mailboxes are skipped, so that a change recorded for one counts in the
    // total change, while its folders, files and size stay out of the present totals.
    change += box.change.size.value_or(0);
    if (box.since == MailBox::Since::kGone) continue;
    ++present;
    folders += box.folders.value_or(0);
    files += box.files.value_or(0);
    bytes += box.size.value_or(0);
    accounts.push_back(box.account);
  }
  // unique drops only adjacent repeats, hence the sort. Only accounts with a mailbox still present
  // are counted, so this number can be lower than the number of accounts in the page's data.
  std::sort(accounts.begin(), accounts.end());
  accounts.erase(std::unique(accounts.begin(), accounts.end()), accounts.end());

  std::string out;
  // Only a starting size that spares reallocations, with about 160 bytes a row; the string grows
  // past it when needed.
  out.reserve(8192 + report.mailBoxes.size() * 160);
  // The policy has to allow inline style and script, as the page carries both within itself;
  // default-src 'none' refuses the other sources. The three escaped bytes in the title are a dash
  // in UTF-8, the charset declared just before.
  out +=
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      // Nothing from elsewhere: no request leaves the page.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
      "<meta name=\"generator\" content=\"pelmora-census\">\n<title>Mailbox census \xE2\x80\x94 " +
      Html(report.dataDir) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body" +
      (compared ? " data-compared=\"1\"" : "") + ">\n<main>\n";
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
    // to_string writes a minus but no plus, so the plus is added for growth alone: 1536 shows as
    // +1536, and 0 stays 0.
    out += "<dt>Change in size</dt><dd>" + HumanChange(change) + " (" + (change > 0 ? "+" : "") +
           std::to_string(change) + " bytes)</dd>\n";
  }
  // The view box is the same area Squarify divided, so the rectangles' coordinates need no scaling
  // in the script. The casts make the sizes print as whole numbers.
  out += "</dl>\n<h2>Where the space goes</h2>\n<svg id=\"treemap\" viewBox=\"0 0 ";
  AppendNumber(static_cast<int>(kMapWidth), out);
  out += ' ';
  AppendNumber(static_cast<int>(kMapHeight), out);
  out +=
      "\" role=\"img\" aria-label=\"Treemap: each mailbox a rectangle whose area is its size, "
      "grouped by account\"></svg>\n";
  // The wording follows the script's two colour functions. In a comparison, the lightness falls
  // with the square root of the share changed: from 100 to 150 bytes the share is 0.5 and the
  // lightness 85 - 25 = 60%. An unknown change is grey as well, and a new mailbox is purple
  // whatever its size.
  out += compared ? "<p class=\"legend\">Each rectangle is a mailbox, its area its size, grouped "
                    "by account (dark edges). Colour: orange to red grew, blue shrank, grey "
                    "unchanged, purple new.</p>\n"
                  : "<p class=\"legend\">Each rectangle is a mailbox, its area its size, grouped "
                    "by account (dark edges; one colour an account).</p>\n";
  // The script finds these elements by id. The empty option value means no restriction; the script
  // adds the accounts with their index as value, so an account with an empty name can still be
  // picked, listed as (none).
  out +=
      "<h2>Mailboxes</h2>\n<div class=\"controls\"><label for=\"account\">Account</label>"
      "<select id=\"account\"><option value=\"\">all accounts</option></select>"
      "<label for=\"search\">Filter</label><input id=\"search\" type=\"search\">"
      "<span id=\"shown\" aria-live=\"polite\"></span></div>\n"
      "<noscript><p>The treemap and the table are drawn by the page's own script, which this "
      "browser does not run.</p></noscript>\n"
      "<div class=\"table-wrap\"><table id=\"mailboxes\"><thead><tr>";
  int column = 0;
  // The script reaches the button as the heading's first child, so nothing may come between the
  // two tags. It reads aria-sort to choose the next direction, which makes "none" the required
  // start, and data-number to compare by value instead of by text.
  const auto head = [&](const char* name, bool number) {
    out += std::string("<th scope=\"col\" aria-sort=\"none\"") + (number ? " class=\"n\"" : "") +
           "><button type=\"button\" data-column=\"" + std::to_string(column++) + "\"" +
           (number ? " data-number=\"1\"" : "") + ">" + name + "</button></th>";
  };
  // The headings must match, in number and order, the cells the script makes for a row, because
  // sorting uses a heading's index as the cell's index.
  for (const char* name : {"Account", "Folder"}) head(name, false);
  for (const char* name : {"Folders", "Files", "Size"}) head(name, true);
  // The script adds its five extra cells under the same condition, which it reads from the body's
  // data-compared attribute: 10 columns in a comparison, 5 otherwise.
  if (compared) {
    for (const char* name : {"Folders +/-", "Files +/-", "Size +/-", "Growth"}) head(name, true);
    head("Since", false);
  }
  // The table's body is left empty for the script to fill. The JSON type keeps the browser from
  // running the data as code; the script reads it as text and parses it.
  out +=
      "</tr></thead><tbody></tbody></table></div>\n</main>\n"
      "<script type=\"application/json\" id=\"census-data\">";
  AppendData(report, out);
  // The script comes last because it runs as soon as it is parsed and looks up the treemap, the
  // table, the controls and the data at once. Its text must not contain a closing script tag,
  // which would end the element early.
  out += "</script>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace pelmora::census
