// The table's page in a real browser at a phone's size: everything the character
// knows is in it, a spell taught shows without a reload, nothing a description
// holds runs, and the server gives nothing but the share.
// node browser_test.mjs QUORV TABLE_FIXTURE WORK_FOLDER
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import path from "node:path";
import puppeteer from "puppeteer-core";

const [quorv, fixture, work] = process.argv.slice(2);
const folder = mkdtempSync(path.join(work, "table-"));
const catalogue = path.join(folder, "catalogue.mdb");
const env = { ...process.env, QT_QPA_PLATFORM: "offscreen", LANG: "C.UTF-8" };
let failures = 0;
function check(what, ok, detail = "") {
  console.log(`${ok ? "PASS" : "FAIL"}: ${what}${ok || !detail ? "" : " — " + detail}`);
  if (!ok) failures++;
}

execFileSync(fixture, ["make", catalogue, "30"], { env });
const known = execFileSync(fixture, ["words", catalogue], { env, encoding: "utf8" })
  .split("\n").filter((l) => l.length > 0);

const server = spawn(quorv, ["--catalogue", catalogue, "--table", "arcanes", "merlin"], { env });
server.stderr.on("data", (d) => process.stderr.write(d));
const address = await new Promise((resolve, reject) => {
  let out = "";
  server.stdout.on("data", (d) => {
    out += d;
    if (out.includes("\n")) resolve(out.split("\n")[0].trim());
  });
  server.on("exit", (code) => reject(new Error(`quorv --table ended (${code})`)));
});
// The address names this computer on the network; the test asks through the loopback.
const url = new URL(address);
url.hostname = "127.0.0.1";
const share = url.toString();
const origin = url.origin;
const token = url.pathname.split("/")[2];
check("the address is /t/ and a token of 32 characters", /^\/t\/[A-Za-z0-9_-]{32}$/.test(url.pathname), url.pathname);

const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-dev-shm-usage"],
});
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const violations = [];
  page.on("console", (m) => { if (/Content Security Policy|Refused/.test(m.text())) violations.push(m.text()); });
  const outside = [];
  page.on("request", (r) => { if (!r.url().startsWith(origin) && !r.url().startsWith("data:")) outside.push(r.url()); });
  const response = await page.goto(share, { waitUntil: "load" });
  check("the page is served", response.status() === 200, String(response.status()));
  const headers = response.headers();
  check("the page is never kept", headers["cache-control"] === "no-store", headers["cache-control"]);
  check("the page's script and style are named by their hashes",
    /script-src 'sha256-[^']+';/.test(headers["content-security-policy"] || "") &&
    !/unsafe/.test(headers["content-security-policy"] || ""), headers["content-security-policy"]);

  // Every word of every known spell (its name and its description's text).
  const text = await page.evaluate(() => document.body.textContent.replace(/\s+/g, " "));
  const missing = [];
  for (const line of known)
    for (const word of line.split(/\s+/).filter((w) => w.length > 0))
      if (!text.includes(word)) missing.push(word);
  check(`every word of the ${known.length} known spells is in the page`, missing.length === 0, missing.slice(0, 5).join(" | "));

  // Nothing from a description ran or became markup.
  const ran = await page.evaluate(() => ({
    ran: window.quorvRan,
    scripts: document.scripts.length,
    links: document.querySelectorAll("#spells a, #spells img, #spells script, #spells iframe").length,
    handlers: [...document.querySelectorAll("*")].filter((e) => [...e.attributes].some((a) => a.name.startsWith("on"))).length,
  }));
  check("nothing a description holds runs", ran.ran === undefined, String(ran.ran));
  check("the page's one script is its own", ran.scripts === 1, String(ran.scripts));
  check("no link, picture, frame or script comes from a description", ran.links === 0, String(ran.links));
  check("no element carries an event handler", ran.handlers === 0, String(ran.handlers));
  check("the page loads nothing from elsewhere", outside.length === 0, outside.join(" "));
  check("the security policy refused nothing the page needs", violations.length === 0, violations.join(" | "));

  // Colours and bold come from the codec.
  const look = await page.evaluate(() => {
    const red = document.querySelector("#spells [data-c='c80000']");
    const bold = document.querySelector("#spells .b");
    return { red: red && getComputedStyle(red).color, bold: bold && getComputedStyle(bold).fontWeight,
      bullets: [...document.querySelectorAll("#spells .desc")].filter((d) => d.textContent.includes("•")).length };
  });
  check("a description's colour is shown", look.red === "rgb(200, 0, 0)", String(look.red));
  check("a description's bold is shown", look.bold === "700", String(look.bold));
  check("the Symbol bullets are shown as bullets", look.bullets === 30, String(look.bullets));

  // A spell opens in place.
  await page.click("#spells .spell summary");
  check("a spell opens in place", await page.evaluate(() => document.querySelector("#spells .spell").open));

  // The search folds accents and ligatures as QUORV does.
  const names = () => page.evaluate(() => [...document.querySelectorAll("#spells .spell .nm")].map((e) => e.textContent));
  const count = () => page.$eval("#count", (e) => e.textContent);
  const listed = await names();
  await page.type("#q", "oeil");
  const found = await page.evaluate(() => [...document.querySelectorAll("#spells .spell:not(.hidden) .nm")].map((e) => e.textContent));
  const withOeil = known.filter((l) => /(^|\s)(Œil|œil)\s/.test(l.split(" n")[0] + " ")).length;
  check("« oeil » finds every spell whose name holds Œil, and only them",
    found.length === withOeil && found.every((n) => /(^|\s)(Œil|œil)(\s|$)/.test(n)), `${withOeil}: ${found.join(" | ")}`);
  check("the count says how many answer", await count() === `${withOeil} sur ${known.length} sorts`, await count());
  await page.$eval("#q", (e) => { e.value = ""; });
  await page.type("#q", "ECLAIR MOT3");
  const found2 = await page.evaluate(() => [...document.querySelectorAll("#spells .spell:not(.hidden) .nm")].map((e) => e.textContent));
  // Éclair in the name, mot3… (mot3a) only in the description: the one spell n3.
  check("« ECLAIR MOT3 » finds the spell by its name and its description together",
    found2.length === 1 && found2[0] === "Flamme éclair n3", found2.join(" | "));
  await page.$eval("#q", (e) => { e.value = ""; e.dispatchEvent(new Event("input")); });
  const after = await names();
  check("an empty search shows the list again in its own order",
    after.join("|") === listed.join("|") && await page.$$eval("#spells .spell.hidden", (l) => l.length) === 0,
    after.slice(0, 3).join(" | "));
  check("and its count", await count() === `${known.length} sorts`, await count());
  await page.screenshot({ path: path.join(work, "table-phone.png") });
  await page.click("#cards");
  await page.screenshot({ path: path.join(work, "table-phone-cards.png") });
  await page.click("#cards");

  // Taught in the catalogue, shown without a reload.
  await page.evaluate(() => { window.quorvSamePage = true; });
  execFileSync(fixture, ["teach", catalogue, "Sort appris", "motappris"], { env });
  let shown = true;
  try {
    await page.waitForFunction(() => document.body.textContent.includes("motappris"), { timeout: 30000 });
  } catch { shown = false; }
  check("a spell taught shows on the open page", shown);
  check("without a reload", await page.evaluate(() => window.quorvSamePage === true));

  // The server gives nothing but the share.
  const status = async (p, init) => (await fetch(origin + p, init));
  for (const [what, p] of [["a wrong token", "/t/" + "A".repeat(32)], ["a token cut short", "/t/" + token.slice(0, 31)],
    ["the root", "/"], ["the share folder", "/t/"], ["a path beyond the share", `/t/${token}/x`],
    ["a path out of the share", `/t/${token}/../../etc/passwd`], ["another path", `/x/${token}`]]) {
    const r = await status(p);
    const body = await r.text();
    check(`${what} gets a plain 404`, r.status === 404 && !body.includes("MERLIN") && !body.includes("ARCANES"), `${r.status} ${body.slice(0, 40)}`);
  }
  for (const method of ["POST", "PUT", "DELETE"]) {
    const r = await status(`/t/${token}`, { method, body: "x" });
    const body = await r.text();
    check(`a ${method} gets nothing`, r.status === 405 && body === "", `${r.status} ${body.slice(0, 40)}`);
  }
  const head = await status(`/t/${token}`, { method: "HEAD" });
  check("a HEAD gets the headers alone", head.status === 200 && (await head.text()) === "");
} finally {
  await browser.close();
  server.kill();
  rmSync(folder, { recursive: true, force: true });
}
console.log(failures ? `${failures} checks failed` : "all checks passed");
process.exit(failures ? 1 : 0);
