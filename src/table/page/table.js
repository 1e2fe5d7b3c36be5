"use strict";
(function() {
var doc = document;
var query = doc.getElementById("q");
var cards = doc.getElementById("cards");
var none = doc.getElementById("none");
var live = doc.getElementById("live");
var base = location.pathname.replace(/\/+$/, "");
var version = 0;
var fetching = false;
var again = false;

// Folds a text as QUORV's search does: no case, no accents, the ligatures written out.
var spelled = {
    "œ" : "oe",
    "æ" : "ae",
    "ß" : "ss",
    "ø" : "o",
    "đ" : "d",
    "ð" : "d",
    "ł" : "l",
    "þ" : "th",
    "ı" : "i"
};
function fold(text)
{
    return text.toLowerCase()
        .normalize("NFD")
        .replace(/[\u0300-\u036f]/g, "")
        .replace(/[œæßøđðłþı]/g, function(c) { return spelled[c]; });
}
function words(text)
{
    return fold(text).split(/[^\p{L}\p{N}]+/u).filter(function(w) { return w.length > 0; });
}
function begins(all, wanted)
{
    return wanted.every(function(
        w) { return all.some(function(x) { return x.lastIndexOf(w, 0) === 0; }); });
}

// Colours come as data attributes (six hex digits): they are given here, so that
// the page needs no style attribute.
function paint(root)
{
    root.querySelectorAll("[data-c],[data-h]").forEach(function(el) {
        var c = el.getAttribute("data-c"), h = el.getAttribute("data-h");
        if (c && /^[0-9a-f]{6}$/.test(c))
            el.style.color = "#" + c;
        if (h && /^[0-9a-f]{6}$/.test(h))
            el.style.backgroundColor = "#" + h;
    });
}

// The search's words of each spell, made at the first search: a page only read
// never pays for them.
var index = null;
// Whether a search moved spells out of the list's own order.
var moved = false;
function indexSpells()
{
    index = [];
    doc.querySelectorAll("#spells .spell").forEach(function(el) {
        var name = el.querySelector(".nm").textContent;
        index.push({el : el, name : words(name), text : words(el.textContent)});
    });
}

function showCount(shown, total, searching)
{
    var count = doc.getElementById("count");
    if (count)
        count.textContent = !searching ? total + (total > 1 ? " sorts" : " sort")
                                       : shown + " sur " + total + (total > 1 ? " sorts" : " sort");
    none.hidden = !(searching && shown === 0 && total > 0);
}

function filter()
{
    var wanted = words(query.value.slice(0, 200)).slice(0, 12);
    var list = doc.getElementById("spells");
    if (wanted.length === 0 && !index) {
        // Nothing searched yet: every spell is shown, in the list's order.
        showCount(0, list.querySelectorAll(".spell").length, false);
        return;
    }
    if (!index)
        indexSpells();
    var shown = 0;
    var byName = [], byText = [], hidden = [];
    index.forEach(function(s) {
        if (wanted.length === 0 || begins(s.name, wanted))
            byName.push(s.el);
        else if (begins(s.text, wanted))
            byText.push(s.el);
        else
            hidden.push(s.el);
    });
    // Spells whose name answers come first, then the others, each in the list's
    // order. Only a search that answers by text moves spells; the next one that
    // does not puts the list back in its own order.
    var order = byName.concat(byText);
    if (byText.length > 0) {
        order.forEach(function(el) { list.appendChild(el); });
        moved = true;
    } else if (moved) {
        index.forEach(function(s) { list.appendChild(s.el); });
        moved = false;
    }
    order.forEach(function(el) {
        el.classList.remove("hidden");
        shown++;
    });
    hidden.forEach(function(el) { el.classList.add("hidden"); });
    showCount(shown, index.length, wanted.length > 0);
}

function showCards(on)
{
    doc.body.classList.toggle("cards", on);
    cards.setAttribute("aria-pressed", on ? "true" : "false");
    cards.textContent = on ? "Liste" : "Cartes";
    if (on)
        doc.querySelectorAll("#spells .spell").forEach(function(el) { el.open = true; });
}

function update()
{
    if (fetching) {
        again = true;
        return;
    }
    fetching = true;
    fetch(base + "/contents", {cache : "no-store", credentials : "omit"})
        .then(function(r) {
            if (!r.ok)
                throw new Error(String(r.status));
            return r.text();
        })
        .then(function(text) {
            var fresh = new DOMParser().parseFromString(text, "text/html");
            var head = fresh.getElementById("head"), spells = fresh.getElementById("spells");
            if (!head || !spells)
                return;
            var open = {};
            doc.querySelectorAll("#spells .spell[open]")
                .forEach(function(el) { open[el.dataset.num] = true; });
            spells.querySelectorAll(".spell").forEach(function(el) {
                if (open[el.dataset.num])
                    el.open = true;
            });
            paint(spells);
            doc.getElementById("head").replaceWith(doc.adoptNode(head));
            doc.getElementById("spells").replaceWith(doc.adoptNode(spells));
            version = Number(head.dataset.version) || version;
            doc.title = head.querySelector("h1").textContent + " — QUORV";
            index = null;
            moved = false;
            filter();
            if (doc.body.classList.contains("cards"))
                showCards(true);
        })
        .catch(function() {})
        .then(function() {
            fetching = false;
            if (again) {
                again = false;
                update();
            }
        });
}

function listen()
{
    if (!window.EventSource)
        return;
    var events = new EventSource(base + "/events");
    events.onmessage = function(e) {
        live.classList.remove("off");
        live.textContent = "À jour";
        if (Number(e.data) !== version)
            update();
    };
    events.onopen = function() {
        live.classList.remove("off");
        live.textContent = "À jour";
    };
    events.onerror = function() {
        live.classList.add("off");
        live.textContent = "Hors ligne : les sorts restent lisibles";
    };
}

version = Number(doc.getElementById("head").dataset.version) || 0;
paint(doc);
query.addEventListener("input", filter);
cards.addEventListener("click", function() { showCards(!doc.body.classList.contains("cards")); });
filter();
listen();
})();
