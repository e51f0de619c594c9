// Opens the FM bench's page in chromium (found as test/chromium.mjs finds
// it), headless, RUNS times (a fresh page each time) and prints the lines
// it put in the document, each run's lines after a "run N" line. Puppeteer-core comes from the browser
// test's folder (its lockfile).
//   node page_bench.mjs URL RUNS
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromiumArgs, chromiumPath } from "../test/chromium.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "..", "test", "package.json"));
const puppeteer = require("puppeteer-core");

const [url, runsText] = process.argv.slice(2);
const runs = Math.max(1, Number(runsText) || 1);
const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true,
  args: chromiumArgs(), protocolTimeout: 0 });
try {
  console.log("browser " + (await browser.version()));
  for (let run = 1; run <= runs; ++run) {
    const page = await browser.newPage();
    page.on("pageerror", (e) => console.error("page error: " + e.message));
    page.on("console", (m) => m.type() === "error" && console.error("page: " + m.text()));
    await page.goto(url, { waitUntil: "domcontentloaded", timeout: 0 });
    await page.waitForFunction(() => window.benchDone, { timeout: 600000, polling: 200 });
    const text = await page.$eval("#out", (e) => e.textContent);
    console.log("run " + run);
    process.stdout.write(text);
    await page.close();
  }
} finally {
  await browser.close();
}
