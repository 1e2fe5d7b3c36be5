// The share's page in a browser already running, as a phone's is: for each line
// read on its input, a new tab at a phone's size opens ADDRESS and the time from
// the navigation's start until the page is ready (loaded, its script run and its
// first content painted) is written, in milliseconds, one line each.
// node page_ready.mjs ADDRESS MODULES   (MODULES: the folder holding puppeteer-core)
import { createRequire } from "node:module";
import path from "node:path";
import readline from "node:readline";

const [address, modules] = process.argv.slice(2);
const require = createRequire(path.join(modules, "package.json"));
const puppeteer = require("puppeteer-core");

const browser = await puppeteer.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-dev-shm-usage"],
});
// A first tab warms what any page pays once per browser (its network service),
// with the server's plain 404, not the page.
const warm = await browser.newPage();
await warm.goto(new URL("/", address).toString(), { waitUntil: "load" });
await warm.close();
console.log("ready");

for await (const _ of readline.createInterface({ input: process.stdin })) {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await page.goto(address, { waitUntil: "load" });
  const ms = await page.evaluate(() => new Promise((resolve) => {
    const loaded = performance.getEntriesByType("navigation")[0].loadEventEnd || performance.now();
    new PerformanceObserver((list, observer) => {
      const painted = list.getEntries().find((e) => e.name === "first-contentful-paint");
      if (painted) {
        observer.disconnect();
        resolve(Math.max(loaded, painted.startTime));
      }
    }).observe({ type: "paint", buffered: true });
  }));
  console.log(ms.toFixed(2));
  await page.close();
}
await browser.close();
