// Headless Chromium driven over the DevTools protocol on a pipe (--remote-debugging-pipe):
// no package beyond Node itself. One browser, pages opened in it, expressions evaluated in
// them.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export class Browser {
    // extraArguments: more Chromium switches; preferences: the profile's settings at the start.
    static async launch(extraArguments = [], { preferences = null } = {}) {
        const profile = mkdtempSync(join(tmpdir(), 'dosten-chromium-'));
        if (preferences) {
            mkdirSync(join(profile, 'Default'));
            writeFileSync(join(profile, 'Default', 'Preferences'), JSON.stringify(preferences));
        }
        const child = spawn(
            'chromium',
            [
                '--headless',
                '--no-sandbox',
                '--disable-gpu',
                '--no-first-run',
                '--no-default-browser-check',
                '--autoplay-policy=no-user-gesture-required',
                '--remote-debugging-pipe',
                '--user-data-dir=' + profile,
                ...extraArguments,
                'about:blank',
            ],
            { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] },
        );
        const browser = new Browser(child, profile);
        child.stderr.on('data', () => {});
        await browser.send('Target.setDiscoverTargets', { discover: false });
        return browser;
    }

    constructor(child, profile) {
        this.child = child;
        this.profile = profile;
        this.nextId = 1;
        this.pending = new Map();
        this.listeners = [];
        let buffered = Buffer.alloc(0);
        child.stdio[4].on('data', (chunk) => {
            buffered = Buffer.concat([buffered, chunk]);
            for (let end = buffered.indexOf(0); end >= 0; end = buffered.indexOf(0)) {
                const message = JSON.parse(buffered.subarray(0, end).toString('utf8'));
                buffered = buffered.subarray(end + 1);
                this.dispatch(message);
            }
        });
        this.exited = new Promise((resolve) => child.on('exit', resolve));
    }

    dispatch(message) {
        if (message.id && this.pending.has(message.id)) {
            const { resolve, reject } = this.pending.get(message.id);
            this.pending.delete(message.id);
            if (message.error) reject(new Error(message.error.message));
            else resolve(message.result);
            return;
        }
        for (const listener of this.listeners) listener(message);
    }

    send(method, params = {}, sessionId = undefined) {
        const id = this.nextId++;
        const message = { id, method, params };
        if (sessionId) message.sessionId = sessionId;
        this.child.stdio[3].write(JSON.stringify(message) + '\0');
        return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
    }

    // A new page (tab) showing the address; `isolated`: in a browser context of its own, with
    // storage of its own; `beside`: in the context of that page, sharing its storage.
    async open(url, { width = 1024, height = 768, isolated = false, beside = null } = {}) {
        const target = { url: 'about:blank' };
        if (isolated)
            target.browserContextId = (
                await this.send('Target.createBrowserContext')
            ).browserContextId;
        if (beside) target.browserContextId = beside.browserContextId;
        const { targetId } = await this.send('Target.createTarget', target);
        const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
        const page = new Page(this, targetId, sessionId);
        page.browserContextId = target.browserContextId;
        await page.send('Runtime.enable');
        await page.send('Page.enable');
        // What the server's Content-Security-Policy refuses is among the page's messages.
        await page.send('Page.addScriptToEvaluateOnNewDocument', {
            source: `document.addEventListener('securitypolicyviolation',
      (e) => console.error('refused by the content security policy: ' + e.violatedDirective + ' ' + e.blockedURI))`,
        });
        await page.send('Emulation.setDeviceMetricsOverride', {
            width,
            height,
            deviceScaleFactor: 1,
            mobile: false,
        });
        await page.send('Page.navigate', { url });
        return page;
    }

    async close() {
        try {
            await Promise.race([
                this.send('Browser.close'),
                new Promise((r) => setTimeout(r, 2000)),
            ]);
        } catch {
            /* gone */
        }
        this.child.kill('SIGKILL');
        await this.exited;
        // Chromium's helper processes may still be writing into the profile for a moment.
        for (let attempt = 0; attempt < 20; ++attempt) {
            try {
                rmSync(this.profile, { recursive: true, force: true });
                break;
            } catch {
                await new Promise((r) => setTimeout(r, 100));
            }
        }
    }
}

export class Page {
    constructor(browser, targetId, sessionId) {
        this.browser = browser;
        this.targetId = targetId;
        this.sessionId = sessionId;
        this.messages = []; // the page's console lines and uncaught errors
        browser.listeners.push((message) => {
            if (message.sessionId !== sessionId) return;
            if (message.method === 'Runtime.consoleAPICalled') {
                this.messages.push(
                    message.params.type +
                        ': ' +
                        message.params.args.map((a) => a.value ?? a.description).join(' '),
                );
            } else if (message.method === 'Runtime.exceptionThrown') {
                const details = message.params.exceptionDetails;
                this.messages.push(
                    'exception: ' + (details.exception?.description || details.text),
                );
            }
        });
    }

    send(method, params = {}) {
        return this.browser.send(method, params, this.sessionId);
    }

    async evaluate(expression) {
        const result = await this.send('Runtime.evaluate', {
            expression,
            returnByValue: true,
            awaitPromise: true,
        });
        if (result.exceptionDetails)
            throw new Error(
                result.exceptionDetails.exception?.description || result.exceptionDetails.text,
            );
        return result.result.value;
    }

    // Polls the expression until it is true; false after the timeout.
    async waitFor(expression, timeoutMs) {
        const end = Date.now() + timeoutMs;
        while (Date.now() < end) {
            try {
                if (await this.evaluate(expression)) return true;
            } catch {
                /* not yet */
            }
            await new Promise((r) => setTimeout(r, 50));
        }
        return false;
    }

    async screenshot() {
        const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
        return Buffer.from(data, 'base64');
    }

    async close() {
        await this.browser.send('Target.closeTarget', { targetId: this.targetId });
    }
}
